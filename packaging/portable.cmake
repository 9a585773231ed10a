# The portable build: every library linked in statically. libcurl comes from
# QUORCTL_CURL_PREFIX (built by scripts/portable from Debian's curl source),
# the rest from Debian's -dev packages for the target architecture, or from
# the folder QUORCTL_STATIC_LIBS names for a package that cannot be installed
# beside the build machine's own (yaml-cpp is not multi-arch).
set(QUORCTL_CURL_PREFIX "" CACHE PATH "Where scripts/portable installed its static libcurl")
set(QUORCTL_STATIC_LIBS "" CACHE PATH "A further folder of static libraries")
if(NOT EXISTS "${QUORCTL_CURL_PREFIX}/lib/libcurl.a")
  message(FATAL_ERROR "QUORCTL_PORTABLE needs QUORCTL_CURL_PREFIX holding lib/libcurl.a (scripts/portable builds it)")
endif()

set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
set(OPENSSL_USE_STATIC_LIBS TRUE)
find_package(OpenSSL REQUIRED)
find_package(ZLIB REQUIRED)
find_library(QUORCTL_CARES_LIBRARY NAMES libcares.a REQUIRED)
find_library(QUORCTL_YAML_CPP_LIBRARY NAMES libyaml-cpp.a HINTS ${QUORCTL_STATIC_LIBS} REQUIRED)
find_path(QUORCTL_YAML_CPP_INCLUDE yaml-cpp/yaml.h REQUIRED)

add_library(yaml-cpp STATIC IMPORTED)
set_target_properties(yaml-cpp PROPERTIES IMPORTED_LOCATION ${QUORCTL_YAML_CPP_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${QUORCTL_YAML_CPP_INCLUDE})

add_library(CURL::libcurl STATIC IMPORTED)
set_target_properties(CURL::libcurl PROPERTIES IMPORTED_LOCATION ${QUORCTL_CURL_PREFIX}/lib/libcurl.a
  INTERFACE_INCLUDE_DIRECTORIES ${QUORCTL_CURL_PREFIX}/include
  INTERFACE_COMPILE_DEFINITIONS CURL_STATICLIB
  INTERFACE_LINK_LIBRARIES "${QUORCTL_CARES_LIBRARY};OpenSSL::SSL;OpenSSL::Crypto;ZLIB::ZLIB;Threads::Threads")

# Unused code is dropped at the link, and the binary does not read the host's
# OpenSSL configuration (runtime/curl_client.cpp).
target_compile_options(quorctl_settings INTERFACE -ffunction-sections -fdata-sections)
target_compile_definitions(quorctl_settings INTERFACE QUORCTL_PORTABLE)
