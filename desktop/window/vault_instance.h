// One program per vault. The first start on a vault holds it for its whole run, with locks the
// system lets go however the program ends: an flock on "lumeno.lock" in the vault folder, and a
// lock on the vault folder itself, which no cleaning tool can remove under it. It listens on a
// socket beside them ("lumeno.sock"); a later start on the same vault finds the vault held, asks
// the first one through the socket to bring its window forward, and ends without opening the
// vault. A first program that has begun to end listens no more: a later start then waits for its
// locks and starts as usual. Programs on different vaults never meet. The locks are the window
// program's alone: the exit backup's second opening inside the one program and lumeno-cmdhost
// do not take them.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <variant>

namespace lumeno::desktop {

// A later start: the first program was asked to bring its window forward and said it will, or it
// could not be reached in time (it is starting or ending, or hangs).
enum class AlreadyRunning { BroughtForward, Unreachable };

// The vault could not be held for this program alone, so it must not start: the lock cannot be
// had, or something that is not a socket takes the socket's place. `text` says which.
struct GuardUnavailable {
  std::string text;
};

// The first program's hold on its vault. Without a lock (the vault folder is not there and
// could not be made: the opening of the vault then says why) it holds nothing and listens to no
// one.
class VaultInstance {
 public:
  VaultInstance() = default;
  VaultInstance(VaultInstance&& other) noexcept;
  VaultInstance& operator=(VaultInstance&& other) noexcept;
  VaultInstance(const VaultInstance&) = delete;
  VaultInstance& operator=(const VaultInstance&) = delete;
  ~VaultInstance();

  // The listening socket, readable when a later start asks; -1 when there is none (later starts
  // then cannot reach this program and wait for it to end).
  int listener() const { return listener_; }
  // Answers every request waiting on the listener, without blocking; the count of those made
  // by this user (the others are closed unanswered).
  int take_requests();
  // Later starts are refused from now on; the locks stay held until the program ends, so none
  // of them opens the vault while this program still writes it (its exit backup). The socket's
  // name goes with the listener, unless something else has been put in its place meanwhile.
  void stop_listening();

 private:
  friend std::variant<VaultInstance, AlreadyRunning, GuardUnavailable> claim_vault(
      const std::filesystem::path& vault_dir, std::chrono::milliseconds patience,
      const std::function<bool()>& keep_waiting);
  int folder_ = -1;
  int lock_ = -1;
  int listener_ = -1;
  // The socket file the listener was bound to.
  dev_t socket_device_ = 0;
  ino_t socket_inode_ = 0;
};

using InstanceClaim = std::variant<VaultInstance, AlreadyRunning, GuardUnavailable>;

// `patience`: how long a later start waits for the first program to answer; `keep_waiting`, when
// given, is asked every few tenths of a second meanwhile, and a no ends the wait Unreachable.
// Never blocks longer than that: a first program whose queue of requests is full (it has
// stopped taking them) is Unreachable at once.
InstanceClaim claim_vault(const std::filesystem::path& vault_dir, std::chrono::milliseconds patience,
                          const std::function<bool()>& keep_waiting = {});

// A later start whose first program could not be reached: claims again and again until the
// vault is its own, or a program on it answers, or `ending` has passed, or `keep_waiting`
// (asked between the tries and while a try waits for an answer) says no; the last two end it
// Unreachable.
InstanceClaim wait_for_vault(const std::filesystem::path& vault_dir, std::chrono::milliseconds patience,
                             std::chrono::milliseconds ending, const std::function<bool()>& keep_waiting);

// The line a later start writes when the first program could not be reached and it waits.
std::string waiting_for_vault_text(const std::filesystem::path& vault_dir);
// What a later start says when it has waited `waited` in vain.
std::string gave_up_waiting_text(const std::filesystem::path& vault_dir, std::chrono::seconds waited);

}  // namespace lumeno::desktop
