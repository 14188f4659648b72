// The BIOS keyboard (interrupt 16h) over a key queue that the front end fills.
#pragma once
#include <cstdint>
#include <deque>

// A front end's side of the keyboard: called when the program waits for a key and the queue is
// empty. It must push at least one key or end the process (a closed window, an exhausted script).
class KeySource {
public:
    virtual ~KeySource() = default;
    virtual void WaitKey() = 0;
    // Called by the status functions: deliver what has arrived, never wait.
    virtual void PollKeys() {}
};

class Keyboard {
public:
    uint16_t ReadKey();           // 10h (palmtop) / 00h (PC): waits
    bool KeyWaiting(uint16_t* key = nullptr);  // 11h / 01h: true when a key waits (zero flag clear)
    // The PC and palmtop forms: this keyboard has every extended key, so they answer alike; it
    // counts which one was called, as a machine's trace of interrupt 16h would show it.
    uint16_t ReadKey00() { return Called(0x00), ReadKey(); }
    uint16_t ReadKey10() { return Called(0x10), ReadKey(); }
    bool KeyWaiting01() { return Called(0x01), KeyWaiting(); }
    bool KeyWaiting11() { return Called(0x11), KeyWaiting(); }
    // How often function 00h, 01h, 10h or 11h was called; 0 for any other.
    unsigned Calls(uint8_t function) const { return function < 0x20 ? calls_[function] : 0; }
    void Push(uint16_t key) { queue_.push_back(key); }
    void Clear() { queue_.clear(); }
    bool Empty() const { return queue_.empty(); }
    void SetSource(KeySource* source) { source_ = source; }
    KeySource* Source() const { return source_; }

private:
    void Called(uint8_t function) { ++calls_[function]; }

    std::deque<uint16_t> queue_;
    KeySource* source_ = nullptr;
    unsigned calls_[0x20] = {};
};
