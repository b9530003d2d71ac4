// Built only to make the test binaries' precompiled header (test_pch.h).
