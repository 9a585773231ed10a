// A run's brake, one object that everything able to start or wait for a
// request looks at: the fleet scheduler, the pace, the retrying client and the
// libcurl client's abort. Halting it means no request starts any more and every
// wait ends at once; aborting it also ends the requests under way. Whoever
// stops it (a signal's watcher, a spent failure budget, a failed write) says
// why; the first reason stays.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace support {

enum class StopReason {
  kNone,           // still running
  kInterrupted,    // SIGINT or SIGTERM
  kFailureBudget,  // more lines failed than --max-failures allows
  kOutputFailed,   // standard output could not be written
};

class Stop {
 public:
  Stop() = default;
  Stop(const Stop&) = delete;
  Stop& operator=(const Stop&) = delete;

  // Nothing new starts; waits end. Thread-safe; the first reason stays.
  void Halt(StopReason why);
  // An operator's interrupt: the first halts, any later one also ends the
  // requests under way.
  void Interrupt();

  bool Halted() const { return halted_.load(); }
  // The flag a reader polls to end itself (the fleet input's).
  const std::atomic<bool>& HaltFlag() const { return halted_; }
  StopReason Reason() const;
  // The flag a transfer polls to end itself (the libcurl client's abort).
  const std::atomic<bool>& AbortFlag() const { return aborted_; }

  // `wake` is called on the stopping thread each time the stop goes further
  // (halted, then aborted), and must not call back into this Stop. Waiters
  // use it to notify their condition variables. Gone with the Watch.
  class Watch {
   public:
    Watch(Stop& stop, std::function<void()> wake);
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

   private:
    Stop& stop_;
    std::uint64_t id_ = 0;
  };

 private:
  void Raise(bool abort, StopReason why);

  mutable std::mutex mu_;
  std::atomic<bool> halted_{false};
  std::atomic<bool> aborted_{false};
  StopReason reason_ = StopReason::kNone;
  std::uint64_t next_id_ = 1;
  std::vector<std::pair<std::uint64_t, std::function<void()>>> watchers_;
  // Wakes run outside mu_, so a watcher may take its own locks; a Watch being
  // destroyed waits for a wake in progress (calling_).
  std::mutex calling_;
};

}  // namespace support
