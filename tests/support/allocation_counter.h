// Counts every heap allocation of the test binary that links
// allocation_counter.cpp (it replaces the global operator new).
#pragma once
#include <cstddef>

// Allocations so far in this process, on any thread.
size_t heap_allocations();
