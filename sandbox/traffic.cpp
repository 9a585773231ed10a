/*
 * Counts connections and API requests under one mutex and turns the counts and the kept records
 * into a JSON report. A connection goes through Accept, any number of Arrive calls and Close; a
 * request goes through Arrive and later Record. Each open connection holds the epoch of its last
 * use, so Reset makes them all unused by raising one number.
 */
#include "sandbox/traffic.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace sandbox {

std::int64_t MonotonicMicros() {
  // steady_clock is CLOCK_MONOTONIC on Linux.
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::uint64_t Traffic::Accept() {
  std::lock_guard<std::mutex> lock(mu_);
  ++accepted_;
  const std::uint64_t id = next_connection_++;
  open_.emplace(id, 0);
  return id;
}

void Traffic::Close(std::uint64_t connection) {
  std::lock_guard<std::mutex> lock(mu_);
  const auto it = open_.find(connection);
  if (it == open_.end()) return;
  // Only a connection used in this epoch is in open_used_. Taking off one that was idle, or last
  // used before a Reset, could wrap the unsigned count below zero.
  if (it->second == epoch_) --open_used_;
  open_.erase(it);
}

std::uint64_t Traffic::Arrive(std::uint64_t connection) {
  std::lock_guard<std::mutex> lock(mu_);
  const auto it = open_.find(connection);
  // In epoch 1 a connection's first request turns its 0 into 1 and counts it; its second finds 1
  // and changes nothing here. After a Reset the epoch is 2, so its next request counts it again.
  if (it != open_.end() && it->second != epoch_) {
    it->second = epoch_;
    ++used_;
    peak_open_ = std::max(peak_open_, ++open_used_);
  }
  return ++arrived_;
}

void Traffic::Record(RequestRecord record) {
  std::lock_guard<std::mutex> lock(mu_);
  if (record.hung_up) {
    ++hung_up_;
  } else {
    ++answered_;
  }
  if (record.injected) ++injected_;
  if (records_.size() == kMaxRecords) {
    records_.pop_front();
    ++dropped_;
  }
  records_.push_back(std::move(record));
}

json Traffic::Report() const {
  std::vector<RequestRecord> records;
  json report;
  {
    // Counts and records are copied under one lock, so they belong to the same moment. The JSON
    // list is built after the lock is released, so a long one does not hold up requests.
    std::lock_guard<std::mutex> lock(mu_);
    records.assign(records_.begin(), records_.end());
    report = {{"connections", {{"accepted", accepted_}, {"used", used_}, {"open", open_used_}, {"peak_open", peak_open_}}},
              {"requests", {{"arrived", arrived_}, {"answered", answered_}, {"injected", injected_}, {"hung_up", hung_up_}, {"dropped", dropped_}}},
              {"now_us", MonotonicMicros()}};
  }
  json list = json::array();
  for (const RequestRecord& r : records) {
    list.push_back({{"arrival", r.arrival},
                    {"connection", r.connection},
                    {"method", r.method},
                    {"target", r.target},
                    {"status", r.status},
                    {"injected", r.injected},
                    {"hung_up", r.hung_up},
                    {"arrived_us", r.arrived_us},
                    {"answered_us", r.answered_us}});
  }
  report["records"] = std::move(list);
  return report;
}

void Traffic::Reset() {
  std::lock_guard<std::mutex> lock(mu_);
  // open_ and next_connection_ are kept, so connection numbers stay unique across a Reset, while
  // arrival numbers start again at 1.
  ++epoch_;
  accepted_ = used_ = open_used_ = peak_open_ = arrived_ = answered_ = injected_ = hung_up_ = dropped_ = 0;
  records_.clear();
}

}  // namespace sandbox
