# Writes a source that builds the key of PUB (a public key file made by
# orvek-sign keygen) into a test program in place of the release key.
file(READ ${PUB} hex)
string(STRIP "${hex}" hex)
file(WRITE ${OUT} "// Made at build time for the tests: a throw-away release key.\n"
                  "#define ORVEK_RELEASE_PUBLIC_KEY \"${hex}\"\n"
                  "#include \"update/release_key.cpp\"\n")
