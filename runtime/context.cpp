/*
 * Decides whether a request may continue; cancellation is tested before the deadline, so it wins
 * when both apply.
 */
#include "runtime/context.h"

namespace runtime {

support::Error RequestContext::Err() const {
  static const support::Error canceled = support::NewError("context canceled");
  static const support::Error expired = support::NewError("context deadline exceeded");
  if (cancelled_.load()) return canceled;
  if (deadline_ && Clock::now() >= *deadline_) return expired;
  return nullptr;
}

}  // namespace runtime
