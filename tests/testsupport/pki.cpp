/*
 * Makes the certificates through the sandbox and turns a failure into an exception carrying its
 * message.
 */
#include "tests/testsupport/pki.h"

#include <stdexcept>

namespace testsupport {

TestPki::TestPki(const Shape& shape) {
  auto made = sandbox::Pki::Create(shape);
  if (!made.ok()) throw std::runtime_error("test certificates: " + made.err->Error());
  pki_ = made.value;
}

}  // namespace testsupport
