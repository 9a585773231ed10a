# The Debian package of the tool, built by scripts/package from a Release
# build: the quorctl install component only. The sandbox is left out: it is a
# stand-in for the service that mints throw-away CAs, made for trying the tool
# and for its tests, not something for an administrator's machine; it stays in
# the build tree and installs with `cmake --install ... --component sandbox`.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorctl)
set(CPACK_PACKAGE_VENDOR "the quorctl authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "command-line administration tool for the Quorvex Appliance API")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "quorctl registers, looks up, enables or disables appliances of the
Quorvex Appliance API, a remote HTTPS REST service, resets their tokens and
manages their passphrases, ACLs and IP whitelists, and pages through their
audit logs. Output is plain text or JSON.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "quorctl developers <quorctl@quorvex.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# A Debian revision of the upstream version: the package's own changelog is
# then changelog.Debian, as for any non-native package.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL quorctl)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
set(CPACK_QUORCTL_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_layout.cmake)
include(CPack)
