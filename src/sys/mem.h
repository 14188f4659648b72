// Memory wrappers with a replaceable failure hook.
#pragma once
#include <cstddef>
#include <cstdint>

// Answers non-zero to ask for another attempt, 0 to give up.
typedef int16_t (*MemFailHookFn)(uint16_t size);

void* MemAlloc(uint16_t size);
void* MemRealloc(void* block, uint16_t size);
char* MemStrDup(const char* text);
// A block of count pointers. On the palmtop they are 2-byte near pointers, so 32,767 of them
// fit one 64 KB block; the host's pointers are wider, and the block is sized for them, so a
// table holds as many entries whatever the host. The failure hook is told the palmtop's size.
void* MemReallocPointers(void* block, uint16_t count);
void MemFree(void* block);
MemFailHookFn SetMemFailHook(MemFailHookFn hook);
int16_t OrbMemFail(uint16_t size);

// Test seam: the allocator fails from the n-th attempt on (counting from 1) for count attempts;
// count -1 fails every attempt from then on. n = 0 turns it off. Costs one compare when off.
void MemFailAfter(long n, long count = 1);
