#pragma once
// Heap allocations counted by a replaced operator new, kept in a file of its
// own so the compiler never inlines it into the code it measures.
namespace bench {
long Allocations();
}
