// The core's vocabulary as the runtime speaks it with the shells (the window, lumeno-cmdhost):
// outcomes (core::Result, core::Status, core::Error, TRY) and JSON values (core::Json). A shell
// includes this rather than the core itself, so that its only road to the vault is the runtime.
#pragma once

#include "core/json_text.h"
#include "core/result.h"
