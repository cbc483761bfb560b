// One program per vault. The first start on a vault holds a lock in the vault folder for its
// whole run ("lumeno.lock", an flock the system lets go however the program ends) and listens on
// a socket beside it ("lumeno.sock"); a later start on the same vault finds the lock held, asks
// the first one through the socket to bring its window forward, and ends without opening the
// vault. Programs on different vaults never meet. The lock is the window program's alone: the
// exit backup's second opening inside the one program and lumeno-cmdhost do not take it.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <variant>

namespace lumeno::desktop {

// A later start: the first program was asked to bring its window forward and said it will, or it
// could not be reached in time (it is starting or ending, or hangs).
enum class AlreadyRunning { BroughtForward, Unreachable };

// The first program's hold on its vault. Without a lock (the folder could not be made or locked:
// the opening of the vault then says why) it holds nothing and listens to no one.
class VaultInstance {
 public:
  VaultInstance() = default;
  VaultInstance(VaultInstance&& other) noexcept;
  VaultInstance& operator=(VaultInstance&& other) noexcept;
  VaultInstance(const VaultInstance&) = delete;
  VaultInstance& operator=(const VaultInstance&) = delete;
  ~VaultInstance();

  // The listening socket, readable when a later start asks; -1 when there is none (later starts
  // then cannot reach this program and say so).
  int listener() const { return listener_; }
  // Answers every request waiting on the listener, without blocking; the count of those made
  // by this user (the others are closed unanswered).
  int take_requests();
  // Later starts are refused from now on; the lock stays held until the program ends, so none
  // of them opens the vault while this program still writes it (its exit backup).
  void stop_listening();

 private:
  friend std::variant<VaultInstance, AlreadyRunning> claim_vault(const std::filesystem::path& vault_dir,
                                                                 std::chrono::milliseconds patience);
  int folder_ = -1;
  int lock_ = -1;
  int listener_ = -1;
};

using InstanceClaim = std::variant<VaultInstance, AlreadyRunning>;

// `patience`: how long a later start waits for the first program to answer.
InstanceClaim claim_vault(const std::filesystem::path& vault_dir, std::chrono::milliseconds patience);

// The one line a later start writes when the first program could not be reached.
std::string already_running_text(const std::filesystem::path& vault_dir);

}  // namespace lumeno::desktop
