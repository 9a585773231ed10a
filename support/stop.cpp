#include "support/stop.h"

namespace support {

void Stop::Halt(StopReason why) { Raise(false, why); }

void Stop::Interrupt() { Raise(Halted(), StopReason::kInterrupted); }

StopReason Stop::Reason() const {
  std::lock_guard<std::mutex> lock(mu_);
  return reason_;
}

void Stop::Raise(bool abort, StopReason why) {
  std::lock_guard<std::mutex> calling(calling_);
  std::vector<std::function<void()>> wakes;
  {
    std::lock_guard<std::mutex> lock(mu_);
    const bool further = !halted_.load() || (abort && !aborted_.load());
    if (!further) return;
    if (reason_ == StopReason::kNone) reason_ = why;
    halted_.store(true);
    if (abort) aborted_.store(true);
    for (const auto& [id, wake] : watchers_) wakes.push_back(wake);
  }
  for (const auto& wake : wakes) wake();
}

Stop::Watch::Watch(Stop& stop, std::function<void()> wake) : stop_(stop) {
  std::lock_guard<std::mutex> lock(stop.mu_);
  id_ = stop.next_id_++;
  stop.watchers_.emplace_back(id_, std::move(wake));
}

Stop::Watch::~Watch() {
  std::lock_guard<std::mutex> calling(stop_.calling_);
  std::lock_guard<std::mutex> lock(stop_.mu_);
  auto& list = stop_.watchers_;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->first == id_) {
      list.erase(it);
      break;
    }
  }
}

}  // namespace support
