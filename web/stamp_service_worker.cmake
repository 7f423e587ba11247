# Writes the service worker, sw.js, from sw.js.in: the cache it fills is named after the project's
# version and a digest of every file of the site, so that any change to the site is a new version.
#   cmake -DIN=<sw.js.in> -DOUT=<site/sw.js> -DVERSION=<version> -DSITE=<site dir> "-DFILES=<a;b;...>"
#         -P stamp_service_worker.cmake
set(digests "")
set(quoted "")
foreach(name IN LISTS FILES)
    file(SHA256 "${SITE}/${name}" digest)
    string(APPEND digests "${digest}")
    list(APPEND quoted "'${name}'")
endforeach()
string(SHA256 digest "${digests}")
string(SUBSTRING "${digest}" 0 12 digest)
set(SITE_VERSION "${VERSION}-${digest}")
list(JOIN quoted ", " SITE_FILES)
configure_file("${IN}" "${OUT}" @ONLY)
