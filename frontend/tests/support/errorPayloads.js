// The rejection text, byte for byte, of every failure the application reports without a code
// of its own (a storage error, a malformed id, an internal fault): its message hides the cause.
export const INTERNAL_ERROR = '{"error":"internal server error","error_code":"internal_error"}';
