# Read by cpack as it packs: the package's Maintainer is whoever makes it, named as dch names a
# Debian maintainer. Without an address Debian's tools refuse the package, so cpack stops here.
if(NOT DEFINED ENV{DEBEMAIL} OR NOT DEFINED ENV{DEBFULLNAME})
  message(FATAL_ERROR "set DEBFULLNAME and DEBEMAIL to your name and mail address, the package's Maintainer")
endif()
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
