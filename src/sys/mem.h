// Memory wrappers with a replaceable failure hook.
#pragma once
#include <cstddef>
#include <cstdint>

// Answers non-zero to ask for another attempt, 0 to give up.
typedef int16_t (*MemFailHookFn)(uint16_t size);

void* MemAlloc(uint16_t size);
void* MemRealloc(void* block, uint16_t size);
char* MemStrDup(const char* text);
void MemFree(void* block);
MemFailHookFn SetMemFailHook(MemFailHookFn hook);
int16_t OrbMemFail(uint16_t size);

// Test seam: the allocator fails from the n-th attempt on (counting from 1) for count attempts;
// count -1 fails every attempt from then on. n = 0 turns it off. Costs one compare when off.
void MemFailAfter(long n, long count = 1);
