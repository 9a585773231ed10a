// Where the system keeps its certificate authorities. Distributions differ, and
// a static binary must find them on any of them, or in a root holding only a
// bundle at one distribution's path.
#pragma once

#include <functional>
#include <span>
#include <string>

namespace runtime {

// One place a distribution keeps its CAs, in the order they are looked for.
struct SystemStoreLocation {
  const char* path;
  bool folder;  // a hashed folder rather than a PEM bundle
  // Where the bundle's own folder holds the same certificates hashed (the
  // distribution writes both at once), that folder is read instead: OpenSSL
  // then reads only the certificates a chain needs, not the whole bundle.
  bool hashed_beside;
};

std::span<const SystemStoreLocation> SystemStoreLocations();

// The store found: a bundle or a folder; path empty when none exists.
struct SystemStore {
  std::string path;       // what OpenSSL reads
  bool folder = false;
  std::string bundle;     // the bundle found, when its hashed folder is read instead
};

// How the search sees the filesystem; tests give one of their own.
struct StoreProbe {
  std::function<bool(const std::string&)> is_file;    // a regular file (through links)
  std::function<bool(const std::string&)> is_folder;  // a directory (through links)
  std::function<bool(const std::string&)> is_hashed;  // a folder holding a subject-hash link
};
StoreProbe FilesystemProbe();

// The first location that exists.
SystemStore FindSystemStore(const StoreProbe& probe = FilesystemProbe());

// The places looked at, for the text of a failure when none exists.
std::string SystemStorePlaces();

// The trace's line about the system store in use.
std::string DescribeSystemStore(const SystemStore& store);

}  // namespace runtime
