# Compiles the public root certificates into the program: the bytes of the PEM bundle become a
# C array initialiser, rewritten only when the bundle changes.
set(MIREVOX_CA_BUNDLE "/etc/ssl/certs/ca-certificates.crt" CACHE FILEPATH
    "PEM bundle compiled in as the only TLS trust anchors")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${MIREVOX_CA_BUNDLE})
file(READ ${MIREVOX_CA_BUNDLE} mirevox_ca_hex HEX)
if(mirevox_ca_hex STREQUAL "")
  message(FATAL_ERROR "The CA bundle ${MIREVOX_CA_BUNDLE} is empty or missing")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," mirevox_ca_bytes "${mirevox_ca_hex}")
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/tls_roots_data.inc CONTENT "${mirevox_ca_bytes}\n" @ONLY)
