// What the sandbox has served, for tests and benches of clients: connections
// (how many, how many open at once) and a record of each API request, with
// times on the monotonic clock (CLOCK_MONOTONIC, which other processes on the
// machine read too). Thread-safe.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

#include "sandbox/wire.h"

namespace sandbox {

struct RequestRecord {
  std::uint64_t arrival = 0;     // the request's number in arrival order, from 1
  std::uint64_t connection = 0;  // the connection's number in accept order, from 1
  std::string method;
  std::string target;
  int status = 0;
  bool injected = false;  // failed on purpose, not served
  bool hung_up = false;   // served, then the connection closed without the answer
  std::int64_t arrived_us = 0;   // when the request had been read
  std::int64_t answered_us = 0;  // when the answer was ready to leave, after any delay
};

// Microseconds on the monotonic clock.
std::int64_t MonotonicMicros();

class Traffic {
 public:
  // Records kept; older ones are dropped (and counted) as new ones come.
  static constexpr std::size_t kMaxRecords = 100000;

  // A connection was accepted: its number.
  std::uint64_t Accept();
  void Close(std::uint64_t connection);
  // An API request arrived on `connection`: its arrival number. A connection
  // counts as used, and open until closed, from its first API request on.
  std::uint64_t Arrive(std::uint64_t connection);
  void Record(RequestRecord record);

  // {"connections": {"accepted", "used", "open", "peak_open"},
  //  "requests": {"arrived", "answered", "injected", "hung_up", "dropped"},
  //  "now_us", "records": [{"arrival", "connection", "method", "target",
  //  "status", "injected", "hung_up", "arrived_us", "answered_us"}, ...]}
  json Report() const;
  // Starts counting afresh: connections still open count again once they
  // carry a request.
  void Reset();

 private:
  mutable std::mutex mu_;
  std::uint64_t epoch_ = 1;  // bumped by Reset
  std::uint64_t next_connection_ = 1;
  std::unordered_map<std::uint64_t, std::uint64_t> open_;  // connection -> epoch of its last use, 0: unused
  std::uint64_t accepted_ = 0;
  std::uint64_t used_ = 0;
  std::uint64_t open_used_ = 0;
  std::uint64_t peak_open_ = 0;
  std::uint64_t arrived_ = 0;
  std::uint64_t answered_ = 0;
  std::uint64_t injected_ = 0;
  std::uint64_t hung_up_ = 0;
  std::uint64_t dropped_ = 0;
  std::deque<RequestRecord> records_;
};

}  // namespace sandbox
