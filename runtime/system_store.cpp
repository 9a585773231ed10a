/*
 * Walks a fixed, ordered table of CA bundles and folders and returns the first entry that the
 * probe reports as present. The search touches the filesystem only through the probe's three
 * callbacks, so the choice follows the same rules over any probe. The text for a failed search is
 * built from the same table and so names the places in search order.
 */
#include "runtime/system_store.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <memory>

namespace runtime {
namespace {

// Order decides: the six bundle files come before the two folders, so a folder entry is reached
// only when none of the files exists.
constexpr SystemStoreLocation kLocations[] = {
    {"/etc/ssl/certs/ca-certificates.crt", false, true},        // Debian, Ubuntu
    {"/etc/pki/tls/certs/ca-bundle.crt", false, false},         // RHEL, Fedora
    {"/etc/ssl/ca-bundle.pem", false, false},                   // openSUSE
    {"/etc/pki/tls/cacert.pem", false, false},
    {"/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem", false, false},
    {"/etc/ssl/cert.pem", false, false},                        // Alpine
    {"/etc/ssl/certs", true, false},
    {"/etc/pki/tls/certs", true, false},
};

bool StatIs(const std::string& path, mode_t type) {
  struct stat st {};
  // stat follows links, so a linked bundle counts by its target; a path that cannot be examined
  // counts as absent.
  return stat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == type;
}

// A name as OpenSSL's hashed lookup asks for it: eight hex digits, ".", a digit.
bool IsHashName(const char* name) {
  // A shorter name stops the loop at its terminating NUL, which is no hex digit, so nothing past
  // the end is read: "ab.pem" fails at index 2.
  for (int i = 0; i < 8; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(name[i]))) return false;
  return name[8] == '.' && std::isdigit(static_cast<unsigned char>(name[9]));
}

bool HoldsHashLink(const std::string& path) {
  // Closes the directory on both returns below; a null handle is never passed to closedir.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(path.c_str()), closedir);
  if (!dir) return false;
  while (const dirent* entry = readdir(dir.get()))
    if (IsHashName(entry->d_name)) return true;
  return false;
}

std::string FolderOf(const char* path) {
  const std::string p(path);
  return p.substr(0, p.rfind('/'));
}

}  // namespace

std::span<const SystemStoreLocation> SystemStoreLocations() { return kLocations; }

StoreProbe FilesystemProbe() {
  return {[](const std::string& p) { return StatIs(p, S_IFREG); },
          [](const std::string& p) { return StatIs(p, S_IFDIR); }, HoldsHashLink};
}

SystemStore FindSystemStore(const StoreProbe& probe) {
  for (const SystemStoreLocation& at : kLocations) {
    if (at.folder) {
      if (probe.is_folder(at.path)) return {at.path, true, ""};
      continue;
    }
    if (!probe.is_file(at.path)) continue;
    // With hash links beside it, "/etc/ssl/certs/ca-certificates.crt" yields path
    // "/etc/ssl/certs", folder true and the file as bundle; without them, the file itself is the
    // path.
    if (at.hashed_beside && probe.is_hashed(FolderOf(at.path))) return {FolderOf(at.path), true, at.path};
    return {at.path, false, ""};
  }
  return {};
}

std::string SystemStorePlaces() {
  std::string places;
  for (const SystemStoreLocation& at : kLocations) places += (places.empty() ? "" : ", ") + std::string(at.path);
  return places;
}

std::string DescribeSystemStore(const SystemStore& store) {
  if (store.path.empty()) return "trust: no system CAs (looked at " + SystemStorePlaces() + ")";
  // Tested before the general form, which would print only the folder and lose the bundle's name.
  if (!store.bundle.empty()) return "trust: system CAs " + store.bundle + ", read through its hashed folder " + store.path;
  return std::string("trust: system CAs ") + (store.folder ? "folder " : "") + store.path;
}

}  // namespace runtime
