#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include <arpa/inet.h>
#include <strings.h>

#include "runtime/http.h"
#include "runtime/system_store.h"
#include "runtime/trust.h"
#include "support/text.h"
#include "support/url.h"

namespace runtime {

namespace {

// The system's store, looked for once a process: a fleet run makes a client
// per worker.
const SystemStore& ProcessSystemStore() {
  static const SystemStore found = FindSystemStore();
  return found;
}

std::string SizeText(std::size_t bytes) {
  if (bytes % (std::size_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes % (std::size_t{1} << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

// What one transfer collects; the callbacks fill it.
struct Exchange {
  std::size_t max_body = 0;
  bool body_too_large = false;
  bool headers_too_large = false;
  std::size_t header_bytes = 0;
  HttpResponse response;
  std::string status_line;  // the last one, a proxy's answer to CONNECT included
  const RequestContext* context = nullptr;
  const std::atomic<bool>* abort = nullptr;
  CURL* handle = nullptr;
  std::string host;      // as the certificate must name it
  std::string refused;   // why the connection was not used, when it was not
  // Each time libcurl is about to send the request: more than once when it
  // sends it again itself over a fresh connection, which only the retry
  // policy above may decide.
  int sends = 0;
  bool resend_refused = false;
  // The certificate the server presented in this transfer's handshake, if
  // there was one: what a failed check describes.
  std::unique_ptr<X509, decltype(&X509_free)> presented{nullptr, X509_free};
  // Whether the server asked for a client certificate that we do not have.
  bool certificate_requested = false;
};

// What the SSL_CTX of a connection points to. A connection outlives the
// transfer that opened it (it is reused), so the SSL_CTX holds this, which
// lives as long as the client and so as its connections, and this names the
// transfer under way, if any.
struct TransferSlot {
  Exchange* current = nullptr;
};

// The TransferSlot a handshake belongs to, on the SSL_CTX libcurl makes for it.
int SlotIndex() {
  static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

Exchange* ExchangeOf(SSL* ssl) {
  auto* slot = ssl ? static_cast<TransferSlot*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), SlotIndex())) : nullptr;
  return slot ? slot->current : nullptr;
}

// Keeps the certificate being verified and changes no verdict.
int OnVerify(int preverified, X509_STORE_CTX* store) {
  auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  Exchange* ex = ExchangeOf(ssl);
  X509* leaf = X509_STORE_CTX_get0_cert(store);
  if (ex && leaf && (!ex->presented || X509_cmp(ex->presented.get(), leaf) != 0) && X509_up_ref(leaf) == 1) {
    ex->presented.reset(leaf);
  }
  return preverified;
}

// Called only when the server asks for a certificate and none is set: the
// handshake goes on without one, and a failure can say why it may have failed.
int OnCertificateRequest(SSL* ssl, X509**, EVP_PKEY**) {
  if (Exchange* ex = ExchangeOf(ssl)) {
    ex->certificate_requested = true;
  }
  return 0;
}

// libcurl has set up verification of the peer when this runs; the callbacks
// only watch it.
CURLcode OnSslContext(CURL*, void* ctx, void* user) {
  auto* ssl_ctx = static_cast<SSL_CTX*>(ctx);
  SSL_CTX_set_ex_data(ssl_ctx, SlotIndex(), user);
  SSL_CTX_set_verify(ssl_ctx, SSL_VERIFY_PEER, OnVerify);
  SSL_CTX_set_client_cert_cb(ssl_ctx, OnCertificateRequest);
  return CURLE_OK;
}

// What a failure after the request went out adds: nothing below the retry
// policy sent it again, and the server may have acted on it.
constexpr const char* kMayHaveArrived = "; it may have reached the server and was not sent again";

// Failures of the checks a certificate must pass: what it showed is worth
// telling.
bool IsCertificateFailure(CURLcode rc) {
  return rc == CURLE_PEER_FAILED_VERIFICATION || rc == CURLE_SSL_PINNEDPUBKEYNOTMATCH;
}


size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  const size_t n = size * count;
  if (n > ex->max_body - ex->response.body.size()) {
    ex->body_too_large = true;
    return 0;  // makes libcurl stop with a write error
  }
  ex->response.body.append(data, n);
  return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  const size_t n = size * count;
  std::string_view line(data, n);
  if (line.starts_with("HTTP/")) {
    // A new status line: interim (1xx) answers are forgotten.
    ex->header_bytes = 0;
    ex->response.headers.clear();
    ex->status_line = support::StripWhitespace(line);
    std::string_view rest = line.substr(std::min(line.size(), line.find(' ')));
    rest = support::StripWhitespace(rest);
    const size_t space = rest.find(' ');
    ex->response.reason = space == std::string_view::npos ? "" : std::string(support::StripWhitespace(rest.substr(space)));
  }
  ex->header_bytes += n;
  if (ex->header_bytes > kMaxResponseHeaders) {
    ex->headers_too_large = true;
    return 0;
  }
  if (line.starts_with("HTTP/")) return n;
  if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
    // Obsolete line folding continues the previous value.
    if (!ex->response.headers.empty()) {
      auto& value = ex->response.headers.back().second;
      value += ' ';
      value += support::StripWhitespace(line);
    }
    return n;
  }
  const size_t colon = line.find(':');
  if (colon != std::string_view::npos) {
    ex->response.headers.emplace_back(std::string(support::StripWhitespace(line.substr(0, colon))),
                                      std::string(support::StripWhitespace(line.substr(colon + 1))));
  }
  return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* ex = static_cast<Exchange*>(user);
  if (ex->abort && ex->abort->load()) return 1;
  return ex->context && ex->context->Done() ? 1 : 0;
}

bool IsAddress(const std::string& host) {
  unsigned char bytes[16];
  return inet_pton(AF_INET, host.c_str(), bytes) == 1 || inet_pton(AF_INET6, host.c_str(), bytes) == 1;
}

// Empty when the certificate of the connection names `host` (a DNS name or an
// IP address) in its subjectAltName entries, else why not. libcurl's own check
// falls back to the common name when a certificate has no such entries; that
// fallback is what this closes: a common name never counts.
std::string SubjectAltNameFailure(CURL* h, const std::string& host) {
  curl_tlssessioninfo* info = nullptr;
  if (curl_easy_getinfo(h, CURLINFO_TLS_SSL_PTR, &info) != CURLE_OK || info == nullptr ||
      info->backend != CURLSSLBACKEND_OPENSSL || info->internals == nullptr) {
    return "cannot inspect the server's certificate";
  }
  X509* cert = SSL_get0_peer_certificate(static_cast<SSL*>(info->internals));
  if (cert == nullptr) return "the server sent no certificate";
  const int match =
      IsAddress(host) ? X509_check_ip_asc(cert, host.c_str(), 0)
                      : X509_check_host(cert, host.data(), host.size(),
                                        X509_CHECK_FLAG_NEVER_CHECK_SUBJECT | X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS,
                                        nullptr);
  if (match == 1) return "";
  return "the server's certificate does not name " + host +
         " in its subjectAltName entries (a common name is not accepted)";
}

// Runs once the connection is made (or reused), before a byte of the request
// is sent: a connection whose certificate does not prove the host carries
// nothing.
int OnConnected(void* user, char*, char*, int, int) {
  auto* ex = static_cast<Exchange*>(user);
  if (++ex->sends > 1) {
    ex->resend_refused = true;
    return CURL_PREREQFUNC_ABORT;
  }
  ex->refused = SubjectAltNameFailure(ex->handle, ex->host);
  return ex->refused.empty() ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
}

struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

bool Append(Slist& list, const std::string& line) {
  curl_slist* next = curl_slist_append(list.get(), line.c_str());
  if (!next) return false;
  list.release();
  list.reset(next);
  return true;
}

// Which failures happened before anything was sent, and which after.
FailureStage StageOf(CURLcode rc) {
  switch (rc) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
      return FailureStage::kNotSent;
    case CURLE_OPERATION_TIMEDOUT:
      return FailureStage::kTimedOut;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
      return FailureStage::kConnectionLost;
    default:
      return FailureStage::kOther;
  }
}

}  // namespace

class SessionCache {
 public:
  SessionCache() : share_(curl_share_init()) {
    if (!share_) return;
    curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, Lock);
    curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, Unlock);
    curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  }
  ~SessionCache() {
    if (share_) curl_share_cleanup(share_);
  }
  SessionCache(const SessionCache&) = delete;
  SessionCache& operator=(const SessionCache&) = delete;

  CURLSH* handle() const { return share_; }

 private:
  static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<SessionCache*>(user)->mu_[Slot(data)].lock();
  }
  static void Unlock(CURL*, curl_lock_data data, void* user) {
    static_cast<SessionCache*>(user)->mu_[Slot(data)].unlock();
  }
  static std::size_t Slot(curl_lock_data data) { return static_cast<std::size_t>(data) % kSlots; }

  static constexpr std::size_t kSlots = 8;
  CURLSH* share_;
  std::mutex mu_[kSlots];
};

namespace {

class CurlClient : public HTTPClient {
 public:
  CurlClient(CURL* easy, CurlOptions options) : easy_(easy), options_(std::move(options)) {
    if (!options_.trust.system && !EnvironmentNamesCAs()) options_.trust.system = ProcessSystemStore();
  }
  ~CurlClient() override { curl_easy_cleanup(easy_); }
  CurlClient(const CurlClient&) = delete;
  CurlClient& operator=(const CurlClient&) = delete;

  support::Result<HttpResponse> Do(const HttpRequest& request) override {
    std::lock_guard<std::mutex> lock(mu_);
    if (request.context) {
      if (auto err = request.context->Err()) return support::NewError(Where(request) + ": " + err->Error());
    }
    Slist headers;
    bool has_content_type = false;
    for (const auto& [name, value] : request.headers) {
      if (auto err = ValidateHeader(name, value)) return support::NewError(Where(request) + ": " + err->Error());
      has_content_type = has_content_type || strcasecmp(name.c_str(), "Content-Type") == 0;
      // "Name;" is libcurl's way of sending a header with an empty value.
      if (!Append(headers, value.empty() ? name + ";" : name + ": " + value)) return OutOfMemory(request);
    }
    // libcurl would add "Expect: 100-continue" to larger bodies and a form
    // Content-Type to bodies without one; neither is ours to send.
    if (!Append(headers, "Expect:")) return OutOfMemory(request);
    if (!has_content_type && !Append(headers, "Content-Type:")) return OutOfMemory(request);

    // Nothing to check the server against: fail before anything is sent.
    if (TrustsSystem() && options_.trust.system->path.empty()) {
      return support::Error(std::make_shared<const TransportError>(
          Where(request) + ": no CA certificates to check the server against: none of " + SystemStorePlaces() +
              " exists; set SSL_CERT_FILE or the profile's cafile",
          FailureStage::kOther));
    }

    Exchange ex;
    ex.max_body = options_.max_body;
    ex.context = request.context.get();
    ex.abort = options_.abort;
    ex.handle = easy_;
    // One reading of the host for the proxy choice and the name check.
    ex.host = support::ScanAuthority(request.url).host;
    char errbuf[CURL_ERROR_SIZE] = {0};

    // Reset drops the previous request's options but keeps the open connection.
    curl_easy_reset(easy_);
    CURL* h = easy_;
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // TLS 1.2 at least, whatever the host's OpenSSL policy allows.
    curl_easy_setopt(h, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(h, CURLOPT_PROXY_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, OnConnected);
    curl_easy_setopt(h, CURLOPT_PREREQDATA, &ex);
    curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, OnSslContext);
    curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, &slot_);
    SetTrust(h);
    if (options_.sessions && options_.sessions->handle()) curl_easy_setopt(h, CURLOPT_SHARE, options_.sessions->handle());
    SetProxy(h, ex.host);
    // HTTP/1.1 even where the server offers HTTP/2: an HTTP/2 answer has no
    // reason phrase, and the trace ("< 404 Not Found") and an answer's printed
    // form (its Message) show the one the server sent.
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // Path parameters are encoded already; "." and ".." in them stay segments.
    curl_easy_setopt(h, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options_.max_body));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &ex);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &ex);
    SetMethodAndBody(h, request);
    SetTimeLimits(h, request, ex);

    slot_.current = &ex;
    const CURLcode rc = curl_easy_perform(h);
    slot_.current = nullptr;
    if (rc != CURLE_OK) {
      // A resend refused: the first send went out on a connection that then
      // closed without an answer.
      const FailureStage stage = ex.resend_refused ? FailureStage::kConnectionLost : StageOf(rc);
      std::string text = Where(request) + ": " + FailureText(rc, errbuf, ex, request);
      if (stage == FailureStage::kConnectionLost && ex.sends > 0) text += kMayHaveArrived;
      return support::Error(std::make_shared<const TransportError>(std::move(text), stage));
    }
    long code = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
    ex.response.status_code = static_cast<int>(code);
    return std::move(ex.response);
  }

  std::string ProxyFor(const HttpRequest& request) const override {
    return runtime::ProxyFor(options_.proxy, support::ScanAuthority(request.url).host);
  }

  std::vector<std::string> TrustNotes() const override {
    const auto& t = options_.trust;
    const ProfileTrust& p = Profile();
    std::vector<std::string> notes;
    if (!p.ca_pem.empty()) {
      notes.push_back("trust: cafile " + p.ca_path);
    } else if (!t.ca_file.empty()) {
      notes.push_back("trust: SSL_CERT_FILE " + t.ca_file);
    } else if (!t.ca_dir.empty()) {
      notes.push_back("trust: SSL_CERT_DIR " + t.ca_dir);
    } else {
      notes.push_back(DescribeSystemStore(*t.system));
    }
    if (!p.cert_pem.empty()) notes.push_back("client certificate: " + p.cert_subject);
    return notes;
  }

  bool HasPins() const override { return !Profile().pins.empty(); }

 private:
  // The profile's trust; an empty one when the profile shapes none.
  const ProfileTrust& Profile() const {
    static const ProfileTrust kNone;
    return options_.trust.profile ? *options_.trust.profile : kNone;
  }

  bool EnvironmentNamesCAs() const { return !options_.trust.ca_file.empty() || !options_.trust.ca_dir.empty(); }
  // Whether the server is checked against the system's store.
  bool TrustsSystem() const { return !EnvironmentNamesCAs() && Profile().ca_pem.empty(); }

  void SetTrust(CURL* h) {
    const auto& trust = options_.trust;
    const ProfileTrust& p = Profile();
    // Null for what is not used: libcurl would fall back to a default of its own.
    const char* file = nullptr;
    const char* dir = nullptr;
    if (EnvironmentNamesCAs()) {
      if (!trust.ca_file.empty()) file = trust.ca_file.c_str();
      if (!trust.ca_dir.empty()) dir = trust.ca_dir.c_str();
    } else if (!trust.system->path.empty()) {
      (trust.system->folder ? dir : file) = trust.system->path.c_str();
    }
    curl_easy_setopt(h, CURLOPT_PROXY_CAINFO, file);
    curl_easy_setopt(h, CURLOPT_PROXY_CAPATH, dir);
    if (p.ca_pem.empty()) {
      curl_easy_setopt(h, CURLOPT_CAINFO, file);
      curl_easy_setopt(h, CURLOPT_CAPATH, dir);
    } else {
      // The profile's CAs alone: no file, no directory, no system store.
      curl_easy_setopt(h, CURLOPT_CAINFO, static_cast<const char*>(nullptr));
      curl_easy_setopt(h, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
      curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, Blob(p.ca_pem));
    }
    if (!p.cert_pem.empty()) {
      curl_easy_setopt(h, CURLOPT_SSLCERT_BLOB, Blob(p.cert_pem));
      curl_easy_setopt(h, CURLOPT_SSLCERTTYPE, "PEM");
      curl_easy_setopt(h, CURLOPT_SSLKEY_BLOB, Blob(p.key_pem));
      curl_easy_setopt(h, CURLOPT_SSLKEYTYPE, "PEM");
    }
    if (!p.pins.empty()) curl_easy_setopt(h, CURLOPT_PINNEDPUBLICKEY, p.pins.c_str());
  }

  // libcurl copies the bytes (CURL_BLOB_COPY): the blob may go once set.
  static curl_blob* Blob(const std::string& pem) {
    thread_local curl_blob blob;
    blob = {const_cast<char*>(pem.data()), pem.size(), CURL_BLOB_COPY};
    return &blob;
  }

  // The proxy chosen here, or "" (no proxy at all); an empty NOPROXY keeps
  // libcurl from reading the environment's list behind our back.
  void SetProxy(CURL* h, const std::string& host) {
    const std::string proxy = runtime::ProxyFor(options_.proxy, host);  // libcurl keeps a copy
    curl_easy_setopt(h, CURLOPT_PROXY, proxy.c_str());
    curl_easy_setopt(h, CURLOPT_NOPROXY, "");
  }

  static void SetMethodAndBody(CURL* h, const HttpRequest& request) {
    const std::string& m = request.method;
    if (m == "HEAD") {
      curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else if (m != "GET" || request.body) {
      // Named outright: a body alone would turn the request into a POST.
      curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, m.c_str());
    }
    const bool wants_length = m == "POST" || m == "PUT" || m == "PATCH";
    if (request.body || wants_length) {
      // A body-carrying method without a body still says "Content-Length: 0".
      const std::string& body = request.body ? *request.body : kEmpty;
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    }
  }

  static void SetTimeLimits(CURL* h, const HttpRequest& request, Exchange& ex) {
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    if (request.context || ex.abort) {
      curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
      curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnProgress);
      curl_easy_setopt(h, CURLOPT_XFERINFODATA, &ex);
    }
    if (request.context) {
      // The progress callback notices Cancel(); libcurl's own timer keeps the
      // deadline exact.
      if (const auto& deadline = request.context->Deadline()) {
        const auto left = duration_cast<milliseconds>(*deadline - Clock::now()).count();
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<long long>(left, 1)));
      }
      return;
    }
    if (request.timeout.count() > 0) {
      const auto ms = duration_cast<milliseconds>(request.timeout).count();
      curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<long long>(ms, 1)));
    }
  }

  std::string FailureText(CURLcode rc, const char* errbuf, const Exchange& ex, const HttpRequest& request) const {
    if (ex.resend_refused) return "the connection closed after the request was sent, before any answer";
    if (ex.body_too_large || rc == CURLE_FILESIZE_EXCEEDED) {
      return "response body exceeds the " + SizeText(options_.max_body) + " limit";
    }
    if (!ex.refused.empty()) {
      if (!ex.presented) return ex.refused;
      return ex.refused + " (the server presented: " + DescribeCertificate(ex.presented.get()) + ")";
    }
    if (ex.headers_too_large) return "response headers exceed the " + SizeText(kMaxResponseHeaders) + " limit";
    if (ex.abort && ex.abort->load() && rc == CURLE_ABORTED_BY_CALLBACK) return "aborted";
    if (request.context) {
      if (auto err = request.context->Err()) return err->Error();
      // libcurl's timer, set from the deadline, may ring a hair early.
      if (rc == CURLE_OPERATION_TIMEDOUT && request.context->Deadline()) return "context deadline exceeded";
    }
    // libcurl's detailed text when it wrote one, else the generic one.
    std::string text = errbuf[0] != '\0' ? std::string(errbuf) : std::string(curl_easy_strerror(rc));
    if (IsCertificateFailure(rc) && ex.presented) {
      text += " (the server presented: " + DescribeCertificate(ex.presented.get()) + ")";
    }
    // How the server ends such a handshake varies (an alert, a closed
    // connection); that it asked is what the operator needs to know.
    if (ex.certificate_requested && Profile().cert_pem.empty()) {
      text += " (the server asks for a client certificate: set the profile's clientcert and clientkey)";
    }
    long connect_code = 0;
    curl_easy_getinfo(easy_, CURLINFO_HTTP_CONNECTCODE, &connect_code);
    if (connect_code / 100 != 2 && connect_code != 0 && !ex.status_line.empty()) {
      // A proxy that refused the tunnel: its own words say why (403 for a
      // port it does not allow, 407 for credentials it wants).
      text += " (the proxy answered \"" + ex.status_line + "\")";
    }
    return text;
  }

  static support::Result<HttpResponse> OutOfMemory(const HttpRequest& request) {
    return support::NewError(Where(request) + ": out of memory");
  }

  static inline const std::string kEmpty;

  std::mutex mu_;
  CURL* easy_;
  CurlOptions options_;
  TransferSlot slot_;  // the connections' SSL_CTX point here
};

}  // namespace

namespace {

bool CurlReady() {
#ifdef QUORCTL_PORTABLE
  // The portable binary runs on distributions it was not built for: their
  // openssl.cnf may load engines or providers or change the policy. OpenSSL
  // reads its configuration once, at its first initialisation; this one says
  // not to, before libcurl's would.
  static const bool no_config = OPENSSL_init_ssl(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr) == 1;
  if (!no_config) return false;
#endif
  static const CURLcode global = curl_global_init(CURL_GLOBAL_DEFAULT);
  return global == CURLE_OK;
}

}  // namespace

CurlOptions CurlOptionsFromEnvironment(const std::function<std::optional<std::string>(const std::string&)>& getenv) {
  CurlOptions options;
  options.trust = TrustFromEnvironment(getenv);
  options.proxy = ProxyFromEnvironment(getenv);
  return options;
}

std::shared_ptr<SessionCache> NewSessionCache() {
  if (!CurlReady()) return nullptr;
  return std::make_shared<SessionCache>();
}

std::shared_ptr<HTTPClient> NewCurlClient(CurlOptions options) {
  CURL* easy = CurlReady() ? curl_easy_init() : nullptr;
  if (!easy) {
    // Without a handle every request fails with the same text.
    struct Broken : HTTPClient {
      support::Result<HttpResponse> Do(const HttpRequest& r) override {
        return support::NewError(Where(r) + ": cannot initialise libcurl");
      }
    };
    return std::make_shared<Broken>();
  }
  return std::make_shared<CurlClient>(easy, std::move(options));
}

}  // namespace runtime
