/*
 * Runs one command for each line of an input, several lines at a time, and prints the results in
 * input order. RunFleet checks the flags, opens the files and asks for consent before a FleetRun
 * starts. There a reader thread turns lines into numbered jobs, workers run them, and the calling
 * thread writes each result when its number is next. The three sides share a queue, a result map
 * and counters under one mutex and one condition variable. An interrupt or a spent failure budget
 * stops new lines while those under way finish.
 */
#include "cmd/fleet.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
#include <istream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "cmd/configuration.h"
#include "cmd/confirm.h"
#include "cmd/dry_run.h"
#include "cmd/failed_lines.h"
#include "cmd/failure_budget.h"
#include "support/quote.h"
#include "support/text.h"

namespace cmd {
namespace {

using Clock = std::chrono::steady_clock;

// A longer input line fails alone instead of growing without bound.
constexpr std::size_t kMaxLine = 64 * 1024;

support::Error InvalidFlag(const std::string& value, const char* flag, const std::string& expected) {
  return support::cli::InvalidFlagValue(value, std::string("--") + flag, "expected " + expected);
}

using support::ParseBoundedDecimal;

// The values here hold when a flag is left empty; ParseFleetFlags overwrites only what was given.
struct FleetSettings {
  int parallel = kDefaultParallel;
  int retries = kDefaultFleetRetries;
  double rate = 0;  // 0: no limit
  std::int64_t skip = 0;
  FailureBudget budget;
  bool dry_run = false;
};

support::Result<FleetSettings> ParseFleetFlags(const FleetFlags& flags) {
  FleetSettings s;
  const std::string range = "a number from 1 to " + std::to_string(kMaxParallel);
  if (!flags.parallel.empty()) {
    auto n = ParseBoundedDecimal(flags.parallel, 1, kMaxParallel);
    if (!n) return InvalidFlag(flags.parallel, "parallel", range);
    s.parallel = static_cast<int>(*n);
  }
  if (!flags.retries.empty()) {
    auto n = ParseBoundedDecimal(flags.retries, 0, kMaxRetries);
    if (!n) return InvalidFlag(flags.retries, "retries", "a number from 0 to " + std::to_string(kMaxRetries));
    s.retries = static_cast<int>(*n);
  }
  if (!flags.rate.empty()) {
    double r = 0;
    const auto [end, ec] = std::from_chars(flags.rate.data(), flags.rate.data() + flags.rate.size(), r);
    // The whole text must be consumed, so "5x" is refused. Writing !(r > 0) also refuses NaN,
    // which from_chars accepts, and the upper bound refuses infinity.
    if (ec != std::errc() || end != flags.rate.data() + flags.rate.size() || !(r > 0) || r > 1e6)
      return InvalidFlag(flags.rate, "rate", "requests a second, more than 0");
    s.rate = r;
  }
  if (!flags.skip.empty()) {
    auto n = ParseBoundedDecimal(flags.skip, 0, INT64_MAX);
    if (!n) return InvalidFlag(flags.skip, "skip", "a number of lines");
    s.skip = *n;
  }
  // Unlike the flags above, this one is handed on even when empty.
  auto budget = FailureBudget::Parse(flags.max_failures);
  if (!budget.ok()) return budget.err;
  s.budget = budget.value;
  s.dry_run = flags.dry_run;
  return s;
}

// The input, read as it is consumed: a file descriptor polled so that an
// interrupt is noticed while standard input waits, or a stream in tests.
class LineInput {
 public:
  struct Line {
    std::string text;
    bool too_long = false;
  };

  static support::Result<std::unique_ptr<LineInput>> Open(const App& app, const std::string& from) {
    auto input = std::unique_ptr<LineInput>(new LineInput());
    if (from == "-") {
      // A negative descriptor selects the stream, which cannot be polled: there a stop is noticed
      // only between lines.
      if (app.ctx.stdin_fd < 0) {
        input->stream_ = app.ctx.in;
        return input;
      }
      input->fd_ = app.ctx.stdin_fd;
      return input;
    }
    std::string path = from;
    if (path[0] != '/' && !app.ctx.working_dir.empty()) path = app.ctx.working_dir + "/" + path;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return CannotRead(from, std::strerror(errno));
    struct stat st {};
    const bool known = fstat(fd, &st) == 0;
    // open() succeeds on a directory when only reading, so it is refused here rather than at the
    // first read.
    if (known && S_ISDIR(st.st_mode)) {
      close(fd);
      return CannotRead(from, std::strerror(EISDIR));
    }
    input->fd_ = fd;
    input->owned_ = true;
    // Only a regular file can be read a second time for the total, so pipes and standard input
    // stay false.
    input->regular_ = known && S_ISREG(st.st_mode);
    return input;
  }

  ~LineInput() {
    // Standard input is borrowed and left open.
    if (owned_) close(fd_);
  }

  bool regular() const { return regular_; }
  const support::Error& failure() const { return failure_; }

  // The next line without its line end; nullopt at the end or once `stop` is set.
  std::optional<Line> Next(const std::atomic<bool>& stop) {
    if (stream_) {
      std::string text;
      if (stop.load() || !std::getline(*stream_, text)) return std::nullopt;
      const bool too_long = text.size() > kMaxLine;
      if (too_long) text.resize(kMaxLine);
      return Line{std::move(text), too_long};
    }
    Line line;
    for (;;) {
      // The buffer may hold many lines; pos_ marks where the next begins, so taking one does not
      // move the rest.
      const std::size_t end = buffer_.find('\n', pos_);
      if (end != std::string::npos) {
        AppendCapped(line, std::string_view(buffer_).substr(pos_, end - pos_));
        pos_ = end + 1;
        return line;
      }
      // No line end yet: what is there moves into the line and the buffer is emptied before more
      // is read. "ab" followed by "c\n" thus gives "abc", and an over-long line does not pile up
      // in memory.
      AppendCapped(line, std::string_view(buffer_).substr(pos_));
      buffer_.clear();
      pos_ = 0;
      if (eof_) {
        // An input that ends in a line end gives no extra empty line.
        if (line.text.empty() && !line.too_long) return std::nullopt;
        return line;  // the last line, without a line end
      }
      // After a stop or a read error the partial line is dropped, so no command runs with cut-off
      // arguments.
      if (!Fill(stop)) return std::nullopt;
    }
  }

 private:
  LineInput() = default;

  static support::Error CannotRead(const std::string& from, const char* why) {
    return support::NewError("cannot read --from file " + support::Quote(from) + ": " + why);
  }

  static void AppendCapped(Line& line, std::string_view piece) {
    // The inner min keeps the unsigned subtraction from wrapping. With 65,000 bytes held and 1,000
    // more to come, room is 536: that much is added and the line is marked too long.
    const std::size_t room = kMaxLine - std::min(kMaxLine, line.text.size());
    if (piece.size() > room) line.too_long = true;
    line.text.append(piece.substr(0, room));
  }

  // Reads more; false when stopped or failed.
  bool Fill(const std::atomic<bool>& stop) {
    char chunk[64 * 1024];
    for (;;) {
      if (stop.load()) return false;
      pollfd p{fd_, POLLIN, 0};
      // The 100 ms limit bounds how long a stop can go unseen while the input is silent.
      const int ready = poll(&p, 1, 100);
      if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
      // A hang-up or an error reported by poll also leads here, so that read gives the end of
      // input or the errno.
      const ssize_t n = read(fd_, chunk, sizeof chunk);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n < 0) {
        failure_ = support::NewError(std::string("reading the --from input: ") + std::strerror(errno));
        return false;
      }
      if (n == 0) eof_ = true;
      buffer_.append(chunk, static_cast<std::size_t>(n));
      return true;
    }
  }

  int fd_ = -1;
  bool owned_ = false;
  bool regular_ = false;
  std::istream* stream_ = nullptr;
  std::string buffer_;
  std::size_t pos_ = 0;
  bool eof_ = false;
  support::Error failure_;
};

// The arguments of a line split at blanks and tabs; none for a blank line or
// a comment.
std::vector<std::string> Fields(std::string_view line) {
  // Accepts files with CRLF line ends, whose CR would otherwise stick to the last argument.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::vector<std::string> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) fields.emplace_back(line.substr(start, i - start));
  }
  // Only a first field starting with # makes a comment; a # further on stays an argument.
  if (!fields.empty() && fields[0][0] == '#') fields.clear();
  return fields;
}

// The trace of one line: each exchange, written whole when the tracer
// flushes it, under a heading that names the line and the attempt, so that
// workers' exchanges never interleave.
class LineTraceBuffer : public std::stringbuf {
 public:
  LineTraceBuffer(std::ostream& shared, std::mutex& mu, std::function<std::string()> heading)
      : shared_(shared), mu_(mu), heading_(std::move(heading)) {}

 protected:
  // Runs at each flush. The text is taken and cleared first, then heading and text go out under
  // the shared lock. The heading is built at that moment, so it shows the attempt just made.
  int sync() override {
    const std::string text = str();
    if (text.empty()) return 0;
    str("");
    std::lock_guard<std::mutex> lock(mu_);
    shared_ << heading_() << text << std::flush;
    return 0;
  }

 private:
  std::ostream& shared_;
  std::mutex& mu_;
  std::function<std::string()> heading_;
};

// An atomic, because a signal handler can take no lock and notify no condition variable; the
// writer polls the count instead.
std::atomic<int> g_signals{0};

extern "C" void OnSignal(int) { g_signals.fetch_add(1); }

// SIGINT and SIGTERM counted for the length of a run, then as before.
class SignalCounter {
 public:
  // No SA_RESTART is set, so a signal can end a blocking call with EINTR, which Fill answers by
  // trying again. The counter is global: only one of these may exist at a time.
  SignalCounter() {
    g_signals.store(0);
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &old_int_);
    sigaction(SIGTERM, &sa, &old_term_);
  }
  ~SignalCounter() {
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGTERM, &old_term_, nullptr);
  }
  SignalCounter(const SignalCounter&) = delete;
  SignalCounter& operator=(const SignalCounter&) = delete;

  int count() const { return g_signals.load(); }

 private:
  struct sigaction old_int_ {};
  struct sigaction old_term_ {};
};

std::string Seconds(Clock::duration d) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", std::chrono::duration<double>(d).count());
  return text;
}

// One run from first line to summary. The App and the command row are held by reference and must
// outlive it.
class FleetRun {
 public:
  // The command's name is the part of `use` before the first blank: "disable <APPLIANCE_ID>" gives
  // "disable". The window is four jobs per worker and at least 16, so 8 workers get 32 and 2 get
  // 16. resume_line_ starts at the skip count, so a run stopped before any result names the same
  // place again.
  FleetRun(App& app, const ServiceCommand& row, FleetSettings settings, std::optional<std::string> token,
           std::unique_ptr<LineInput> input, std::optional<std::int64_t> total, std::unique_ptr<FailedLines> failed_lines)
      : app_(app),
        row_(row),
        command_(row.text.use.substr(0, row.text.use.find(' '))),
        failed_lines_(std::move(failed_lines)),
        settings_(settings),
        token_(std::move(token)),
        input_(std::move(input)),
        total_(total),
        pace_(quorsvc::NewPace(settings.rate)),
        trace_(TraceStream(app)),
        window_(std::max<std::int64_t>(16, 4 * std::int64_t{settings.parallel})),
        start_(Clock::now()),
        resume_line_(settings.skip) {
    // Built once here: the token files are read only when a trace needs
    // their values masked, and not by workers at once.
    service_options_ = AppServiceOptions(app, token_);
    service_options_.sessions = quorsvc::NewSessionCache();
    // The workers' options point into this object, so it must stay in place until they have been
    // joined.
    service_options_.abort = &aborting_;
    service_options_.retry.retries = settings.retries;
    service_options_.retry.pace = pace_;
    // Called from the workers, hence an atomic counter.
    service_options_.retry.on_retry = [this] { retries_.fetch_add(1); };
  }

  void Run() {
    // Installed before any thread starts, so an early interrupt is counted too.
    SignalCounter signals;
    std::thread reader([this] { ReadInput(); });
    std::vector<std::thread> workers;
    for (int i = 0; i < settings_.parallel; ++i) workers.emplace_back([this] { Work(); });
    WriteInOrder(signals);
    reader.join();
    // With the threads joined, Summary can read the shared members without the lock.
    for (auto& w : workers) w.join();
    EraseProgress();
    Summary(Clock::now() - start_);
  }

 private:
  struct Job {
    std::int64_t seq = 0;
    FleetLine line;
    bool too_long = false;
    std::string text;  // as read, for --failed
  };
  struct Finished {
    std::string output;
    bool failed = false;
    std::int64_t line = 0;
    std::string text;
  };

  // The reader: lines become jobs while the window has room.
  void ReadInput() {
    std::int64_t number = 0;
    while (auto line = input_->Next(stopping_)) {
      // Blank and comment lines are counted too, so --skip and the resume hint mean positions in
      // the file.
      ++number;
      if (number <= settings_.skip) continue;
      std::vector<std::string> args = Fields(line->text);
      // An over-long line goes on even if no field was found in it, so that it is reported as
      // failed.
      if (args.empty() && !line->too_long) continue;
      std::unique_lock<std::mutex> lock(mu_);
      // Counts jobs made but not yet written, wherever they are. With a window of 32, job 32 waits
      // until result 0 has been taken for writing, so one slow line cannot let results pile up.
      changed_.wait(lock, [&] { return stopping_.load() || next_seq_ - next_write_ < window_; });
      // StopLocked has already emptied the queue; a job added now would stay there for nothing.
      if (stopping_.load()) break;
      Job job{next_seq_++, FleetLine{number, std::move(args), nullptr, nullptr}, line->too_long,
              failed_lines_ ? std::move(line->text) : std::string()};
      queue_.push_back(std::move(job));
      changed_.notify_all();
    }
    std::lock_guard<std::mutex> lock(mu_);
    // Reached at the end of input, on a read error and on a stop alike; without it idle workers
    // would wait forever.
    input_done_ = true;
    changed_.notify_all();
  }

  // What one worker keeps from line to line: its Service (and so its
  // connection), the attempts of its last request, and its trace.
  struct Worker {
    std::shared_ptr<runtime::AttemptCount> attempts = quorsvc::NewAttemptCount();
    std::int64_t line_number = 0;
    std::unique_ptr<LineTraceBuffer> trace_buffer;
    std::unique_ptr<std::ostream> trace;
    // Declared last and so destroyed first, while the trace stream it was given still exists.
    std::optional<quorsvc::Service> service;
  };

  void Work() {
    Worker worker;
    quorsvc::ServiceOptions options = service_options_;
    options.retry.attempts = worker.attempts;
    if (trace_) {
      // The heading refers to this local Worker, which must therefore stay where it is until the
      // thread ends.
      worker.trace_buffer = std::make_unique<LineTraceBuffer>(*trace_, trace_mu_, [&worker] {
        return "* line " + std::to_string(worker.line_number) + ", attempt " +
               std::to_string(quorsvc::LastAttempts(*worker.attempts)) + "\n";
      });
      worker.trace = std::make_unique<std::ostream>(worker.trace_buffer.get());
      options.trace = worker.trace.get();
    }
    worker.service = quorsvc::NewService(options);
    for (;;) {
      Job job;
      {
        std::unique_lock<std::mutex> lock(mu_);
        changed_.wait(lock, [&] { return stopping_.load() || !queue_.empty() || input_done_; });
        // Once the wait is over, an empty queue can only mean that the input is done.
        if (stopping_.load() || queue_.empty()) return;
        job = std::move(queue_.front());
        queue_.pop_front();
        // Jobs leave the queue in order, so this is the number of jobs begun. It changes together
        // with in_flight_ under the lock, because the writer compares both to tell when it is
        // finished.
        started_ = job.seq + 1;
        ++in_flight_;
      }
      // The request runs without the lock, so workers hold each other up only while taking or
      // handing in a job.
      Finished done = RunLine(job, worker);
      done.text = std::move(job.text);
      std::lock_guard<std::mutex> lock(mu_);
      --in_flight_;
      CountAgainstBudget(done.failed);
      finished_.emplace(job.seq, std::move(done));
      changed_.notify_all();
    }
  }

  Finished RunLine(Job& job, Worker& worker) {
    // Failed until shown otherwise: the paths through Refused leave it true, and a handler or dry
    // run that was reached replaces it with its own result.
    Finished done{"", true, job.line.number, ""};
    std::ostringstream out;
    // The counter lives as long as the worker, so a line refused before any request would
    // otherwise report the previous line's attempts.
    quorsvc::ResetAttempts(*worker.attempts);
    worker.line_number = job.line.number;
    job.line.attempts = [count = worker.attempts] { return quorsvc::LastAttempts(*count); };
    job.line.not_retried = [count = worker.attempts] { return quorsvc::LastNotRetried(*count); };
    // Length is tested first, so the arguments of a cut-off line are never taken for complete
    // ones.
    auto id = job.too_long ? support::Result<support::UUID>(support::NewError(
                                 "Line longer than " + std::to_string(kMaxLine) + " bytes."))
                           : CheckArguments(row_, job.line.args);
    if (!id.ok()) {
      Refused(out, job.line, id.err);
      done.output = out.str();
      return done;
    }
    Invocation inv{app_, id.value, job.line.args, out, *worker.service, &job.line};
    if (settings_.dry_run) {
      DryRunLine(inv, command_);
      done.failed = inv.failed;
    } else if (support::Error err = row_.run(inv)) {
      Refused(out, job.line, err);
    } else {
      done.failed = inv.failed;
    }
    done.output = out.str();
    return done;
  }

  // A line the single command would have handed to the framework: its text
  // alone in text mode, an error object in JSON mode.
  void Refused(std::ostream& out, const FleetLine& line, const support::Error& err) const {
    // Only text mode has a dry-run wording; in JSON mode a dry run gives the same error object as
    // a real one.
    if (settings_.dry_run && !app_.json()) {
      out << DryRunInvalidLine(line.number, err->Error());
      return;
    }
    if (!app_.json()) {
      out << err->Error() << "\n";
      return;
    }
    const Json error = {{"status", -1}, {"title", "Invalid line"}, {"detail", err->Error()},
                        {"attempts", line.attempts ? line.attempts() : 0}};
    out << DumpJson(Json{{"line", line.number}, {"args", line.args}, {"error", error}}) << "\n";
  }

  // The main thread: results in input order as soon as they are ready, the
  // progress line, and the interrupts.
  void WriteInOrder(const SignalCounter& signals) {
    for (;;) {
      std::vector<Finished> ready;
      bool over = false;
      {
        std::unique_lock<std::mutex> lock(mu_);
        // The time limit serves interrupts, which notify nobody, and keeps the progress line
        // moving.
        changed_.wait_for(lock, std::chrono::milliseconds(100), [&] { return finished_.count(next_write_) > 0; });
        // Takes the unbroken run of results from next_write_ on. With 3, 4 and 6 finished and 3
        // due, it takes 3 and 4; 6 waits for 5.
        for (auto it = finished_.find(next_write_); it != finished_.end(); it = finished_.find(next_write_)) {
          ready.push_back(std::move(it->second));
          finished_.erase(it);
          ++next_write_;
        }
        // Advancing next_write_ made room in the window, for which the reader may be waiting.
        if (!ready.empty()) changed_.notify_all();
        // Every job begun has been taken for writing. Jobs dropped from the queue never raised
        // started_, so a stopped run gets here too.
        const bool drained = in_flight_ == 0 && next_write_ == started_;
        over = drained && (stopping_.load() || (input_done_ && queue_.empty()));
      }
      // Done after the lock is released, so a slow output does not block the workers.
      Write(ready);
      const int interrupts = signals.count();
      // The first interrupt lets lines under way finish; a second sets the abort flag that their
      // services watch.
      if (interrupts >= 1 && !stopping_.load()) Stop();
      if (interrupts >= 2) aborting_.store(true);
      if (over) return;
      DrawProgress();
    }
  }

  void Stop() {
    // For callers without the lock. CountAgainstBudget already holds it and must call StopLocked
    // directly, or it would deadlock.
    std::lock_guard<std::mutex> lock(mu_);
    StopLocked();
  }

  // No new line starts; the lines under way finish and are written.
  void StopLocked() {
    quorsvc::StopPace(*pace_);
    stopping_.store(true);
    queue_.clear();
    changed_.notify_all();
  }

  // Under the lock, as each line finishes (in any order): once the budget is
  // spent no new line starts, so at most the lines under way follow the
  // failure that spent it.
  void CountAgainstBudget(bool failed) {
    // Kept apart from done_ and failed_, which belong to the writer and lag behind while an
    // earlier line is still running.
    ++budget_finished_;
    if (failed) ++budget_failed_;
    // A run already stopping stays as it is, so an interrupt is not later reported as a spent
    // budget.
    if (stopping_.load() || !settings_.budget.Spent(budget_failed_, budget_finished_)) return;
    budget_spent_ = true;
    StopLocked();
  }

  void Write(std::vector<Finished>& ready) {
    if (ready.empty()) return;
    // Results and progress then share one screen, and the line has to be cleared before output
    // lands on it.
    if (app_.ctx.stdout_is_terminal) EraseProgress();
    std::ostream& out = *app_.ctx.out;
    for (const Finished& f : ready) {
      out << f.output;
      ++done_;
      if (f.failed) ++failed_;
      // Results come in input order, so every line up to this one is dealt with and its number can
      // be given to --skip as it stands.
      resume_line_ = f.line;
    }
    out << std::flush;
    // After the results it names, so the file never holds a line whose result is not out.
    if (failed_lines_) {
      for (const Finished& f : ready)
        if (f.failed) failed_lines_->Add(f.text);
    }
  }

  // At most ten times a second, also when output in between erases it.
  void DrawProgress() {
    if (!app_.ctx.stderr_is_terminal) return;
    const auto now = Clock::now();
    if (now - last_draw_ < std::chrono::milliseconds(100)) return;
    last_draw_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    // An average over the whole run, not the current speed.
    const double rate = seconds > 0 ? static_cast<double>(done_) / seconds : 0;
    std::string text = std::to_string(done_);
    if (total_) text += "/" + std::to_string(*total_);
    text += " done, " + std::to_string(failed_) + " failed, " + std::to_string(static_cast<std::int64_t>(rate)) + "/s";
    if (total_ && rate > 0) {
      // With 50 of 200 done in 25 s the rate is 2 a second, so 150 remaining lines take 75 s,
      // shown as 1:15. The max keeps the estimate from going negative if the file has grown since
      // it was counted.
      const auto left = static_cast<std::int64_t>(static_cast<double>(std::max<std::int64_t>(*total_ - done_, 0)) / rate);
      char eta[32];
      std::snprintf(eta, sizeof eta, ", ETA %lld:%02lld", static_cast<long long>(left / 60),
                    static_cast<long long>(left % 60));
      text += eta;
    }
    *app_.ctx.err << "\r\033[K" << text << std::flush;
    drawn_ = true;
  }

  void EraseProgress() {
    if (!drawn_) return;
    *app_.ctx.err << "\r\033[K" << std::flush;
    drawn_ = false;
  }

  void Summary(Clock::duration elapsed) {
    std::ostream& err = *app_.ctx.err;
    // A read error ends the input but not the run: the lines read before it were still carried out
    // and are counted below.
    if (input_->failure()) err << "quorctl: " << input_->failure()->Error() << "\n";
    const support::Error unwritten = failed_lines_ ? failed_lines_->failure() : nullptr;
    if (unwritten) err << "quorctl: " << unwritten->Error() << "\n";
    if (settings_.dry_run) {
      err << DryRunSummary(done_, failed_);
    } else {
      err << "quorctl: " << done_ << " lines read, " << done_ - failed_ << " succeeded, " << failed_ << " failed, "
          << retries_.load() << " retries, " << Seconds(elapsed) << " elapsed\n";
    }
    // The budget is tested first because spending it sets stopping_ as well; only a real interrupt
    // marks the app as interrupted.
    if (budget_spent_) {
      err << "quorctl: stopped after " << failed_ << " failed lines; resume with --skip " << resume_line_ << "\n";
    } else if (stopping_.load()) {
      err << "quorctl: interrupted; resume with --skip " << resume_line_ << "\n";
      app_.interrupted = true;
    }
    if (failed_ > 0 || input_->failure() || unwritten) app_.service_failed = true;
  }

  App& app_;
  const ServiceCommand& row_;
  const std::string command_;  // its name, as a dry run prints it
  std::unique_ptr<FailedLines> failed_lines_;  // the writer's; null without --failed
  const FleetSettings settings_;
  const std::optional<std::string> token_;
  std::unique_ptr<LineInput> input_;
  const std::optional<std::int64_t> total_;
  std::shared_ptr<runtime::Pace> pace_;
  std::ostream* const trace_;
  const std::int64_t window_;
  const Clock::time_point start_;  // the rate and the elapsed time count from here
  quorsvc::ServiceOptions service_options_;  // each worker's Service: one connection, sessions shared

  // Guards the members below up to budget_spent_, and the threads wait on changed_ for them to
  // move.
  std::mutex mu_;
  std::condition_variable changed_;
  std::deque<Job> queue_;
  std::map<std::int64_t, Finished> finished_;  // at most the window
  std::int64_t next_seq_ = 0;
  std::int64_t started_ = 0;
  std::int64_t next_write_ = 0;
  int in_flight_ = 0;
  bool input_done_ = false;
  std::int64_t budget_finished_ = 0;  // lines finished, in any order
  std::int64_t budget_failed_ = 0;
  bool budget_spent_ = false;
  // Set under mu_ so that no waiter misses it, but atomic because the input and the writer also
  // read it without the lock.
  std::atomic<bool> stopping_{false};
  std::atomic<bool> aborting_{false};
  std::atomic<std::int64_t> retries_{0};
  std::mutex trace_mu_;

  // The writer's own.
  std::int64_t done_ = 0;
  std::int64_t failed_ = 0;
  std::int64_t resume_line_;
  bool drawn_ = false;
  Clock::time_point last_draw_{};
};

// The lines a regular file will give after the skipped ones: the progress
// line's total.
std::optional<std::int64_t> CountLines(const App& app, const std::string& from, std::int64_t skip) {
  // Opens the file afresh, so counting does not move the position of the run's own input.
  auto input = LineInput::Open(app, from);
  if (!input.ok() || !input.value->regular()) return std::nullopt;
  std::atomic<bool> never{false};
  std::int64_t number = 0;
  std::int64_t lines = 0;
  while (auto line = input.value->Next(never)) {
    // Must apply the same tests as ReadInput, or the progress line would run towards a wrong
    // total.
    if (++number > skip && (line->too_long || !Fields(line->text).empty())) ++lines;
  }
  return lines;
}

// The profile's service URL as the question shows it: without user information.
std::string ServiceURL(const support::URL& dsn) {
  std::string text = dsn.scheme + "://" + dsn.host + dsn.path;
  if (!dsn.raw_query.empty()) text += "?" + dsn.raw_query;
  return text;
}

}  // namespace

// The values stay text, so an empty string means not given; ParseFleetFlags and SingleRunRetries
// depend on that.
void AddFleetFlags(Command& command, FleetFlags& flags) {
  auto& f = command.Flags();
  f.String(&flags.from, "from", "", "Run the command once per line of FILE (- reads standard input).").hidden = true;
  f.String(&flags.parallel, "parallel", "", "With --from: lines run at once, each over its own connection (default 8, at most 64).")
      .hidden = true;
  f.String(&flags.retries, "retries", "", "With --from: further attempts of a request that is safe to send again (default 3).")
      .hidden = true;
  f.String(&flags.rate, "rate", "", "With --from: at most this many requests a second (default: no limit).").hidden = true;
  f.String(&flags.skip, "skip", "", "With --from: pass over the first N lines of FILE, to resume a run.").hidden = true;
  f.Bool(&flags.yes, "yes", 0, false, "With --from: go on without the question asked before a run that changes appliances.");
  // back() is the flag added just before, so nothing may be registered in between.
  f.All().back()->hidden = true;
  f.Bool(&flags.dry_run, "dry-run", 0, false,
         "With --from: check each line and look its appliance up; send nothing that changes state.");
  f.All().back()->hidden = true;
  f.String(&flags.max_failures, "max-failures", "",
           "With --from: start no new line once more than N lines, or N% of those finished, have failed.")
      .hidden = true;
  f.String(&flags.failed, "failed", "", "With --from: write each failed line to FILE, to run them again.").hidden = true;
}

// Used when there is no --from: a fleet-only flag is then an error, and retries come from the
// environment variable, or are 0 when it is unset.
support::Result<int> SingleRunRetries(const App& app, const FleetFlags& flags) {
  const std::pair<const char*, bool> fleet_only[] = {
      {"parallel", !flags.parallel.empty()},   {"retries", !flags.retries.empty()},
      {"rate", !flags.rate.empty()},           {"skip", !flags.skip.empty()},
      {"yes", flags.yes},                      {"dry-run", flags.dry_run},
      {"max-failures", !flags.max_failures.empty()}, {"failed", !flags.failed.empty()}};
  for (const auto& [name, given] : fleet_only) {
    if (given) return support::NewError(std::string("--") + name + " needs --from");
  }
  const auto variable = Variable(app.ctx, kRetriesVariable);
  if (!variable) return 0;
  const auto retries = ParseBoundedDecimal(*variable, 0, kMaxRetries);
  if (!retries) {
    return support::NewError("invalid value " + support::Quote(*variable) + " for " + kRetriesVariable +
                             ": expected a number from 0 to " + std::to_string(kMaxRetries));
  }
  return static_cast<int>(*retries);
}

support::Error RunFleet(App& app, const ServiceCommand& row, const FleetFlags& flags,
                        const std::optional<std::string>& token, const std::vector<std::string>& args) {
  if (!args.empty())
    return support::NewError("--from takes the arguments of each run from its lines; give none after the command");
  auto settings = ParseFleetFlags(flags);
  if (!settings.ok()) return settings.err;
  // Opened ahead of the question, so an unreadable file is reported before the operator is asked
  // anything.
  auto input = LineInput::Open(app, flags.from);
  if (!input.ok()) return input.err;
  std::unique_ptr<FailedLines> failed_lines;
  if (!flags.failed.empty()) {
    auto opened = FailedLines::Open(app.ctx, flags.failed, flags.from);
    if (!opened.ok()) return opened.err;
    failed_lines = std::move(opened.value);
  }
  const bool ask = !row.takes_away.empty() && !flags.dry_run && !flags.yes;
  std::optional<std::int64_t> total;
  // Counting reads the whole file, so it is done only if the question or the progress line will
  // show the total.
  if ((ask || app.ctx.stderr_is_terminal) && input.value->regular())
    total = CountLines(app, flags.from, settings.value.skip);
  if (ask) {
    const Question question{row.text.use.substr(0, row.text.use.find(' ')), row.takes_away, flags.from, total,
                            app.settings.environment, ServiceURL(app.settings.dsnUrl)};
    auto answer = Confirm(app.ctx, question, *app.ctx.err);
    if (!answer.ok()) return answer.err;
    if (answer.value == Confirmation::kDeclined) {
      // Declining is not an error with a text of its own, but the flag still keeps it from passing
      // as a success.
      app.service_failed = true;
      return nullptr;
    }
  }
  if (failed_lines) {
    // Comes after the question, so a declined run returns without reaching it.
    if (auto err = failed_lines->Start()) return err;
  }
  FleetRun run(app, row, settings.value, token, std::move(input.value), total, std::move(failed_lines));
  run.Run();
  return nullptr;
}

}  // namespace cmd
