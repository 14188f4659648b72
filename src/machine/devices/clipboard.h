// The palmtop's system clipboard service (interrupt 7Eh, function group 47h), clips kept in
// memory. Present in the palmtop profiles, absent in the desktop profile.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Function codes in AX.
constexpr uint16_t CLIP_OPEN = 0x4701;
constexpr uint16_t CLIP_CLOSE = 0x4702;
constexpr uint16_t CLIP_OWNER = 0x4703;
constexpr uint16_t CLIP_FORMAT = 0x4705;
constexpr uint16_t CLIP_END = 0x4706;
constexpr uint16_t CLIP_READ_SIZE = 0x4708;
constexpr uint16_t CLIP_WRITE = 0x4709;
constexpr uint16_t CLIP_READ_DATA = 0x470A;

// Results in AX: 0 is success, every other value a refusal.
constexpr uint16_t CLIP_OK = 0;
constexpr uint16_t CLIP_BUSY = 1;           // open while already open
constexpr uint16_t CLIP_NOT_OPEN = 2;       // any other call while closed
constexpr uint16_t CLIP_NO_CLIP = 3;        // format, write or end without a new clip begun
constexpr uint16_t CLIP_NO_FORMAT = 4;      // write before a format, or a format not on the clip
constexpr uint16_t CLIP_BAD_HANDLE = 5;     // read data with a handle that names nothing
constexpr uint16_t CLIP_UNKNOWN = 0xFFFF;   // a function the service does not have

// The host's clipboard, for a front end that bridges the palmtop's clipboard to it. Get is asked
// when the clipboard opens; Set receives the text of every finished clip that has "TEXT".
class ClipboardHost {
public:
    virtual ~ClipboardHost() = default;
    // The host's text as bytes, or nothing when the host has none to offer.
    virtual std::optional<std::string> Get() = 0;
    virtual void Set(const std::string& bytes) = 0;
};

// One argument of a call as it lies on the stack after the function code: a 16-bit word, or a
// far pointer (here a native pointer).
struct ClipboardArg {
    uint16_t word = 0;
    void* pointer = nullptr;
};

class ClipboardService {
public:
    ClipboardService();
    ~ClipboardService();
    ClipboardService(const ClipboardService&) = delete;
    ClipboardService& operator=(const ClipboardService&) = delete;

    // Interrupt 7Eh: one call by function code, the arguments in the order of the stack.
    uint16_t Dispatch(uint16_t function, const ClipboardArg* args);

    // The service functions.
    uint16_t Open();                                                   // 4701h
    uint16_t Close();                                                  // 4702h
    uint16_t Owner(const char* name);                                  // 4703h: begin a new clip
    uint16_t Format(const char* name);                                 // 4705h: begin a format of it
    uint16_t EndClip();                                                // 4706h: the new clip replaces the old
    uint16_t ReadSize(const char* format, uint16_t* handle, uint16_t* length);  // 4708h
    uint16_t Write(const void* data, uint16_t count);                  // 4709h
    uint16_t ReadData(uint16_t handle, uint16_t offset, void* dest, uint16_t count);  // 470Ah

    // The front end's seam; null removes the host. The service does not own it.
    void SetHost(ClipboardHost* host) { host_ = host; }
    ClipboardHost* Host() const { return host_; }

    // For tests and front ends: the current clip's owner and the data of one of its formats.
    const std::string& ClipOwner() const { return clip_.owner; }
    std::optional<std::string> ClipData(const char* format) const;
    // For tests, as a trace of interrupt 7Eh would show them: the last function codes dispatched,
    // in order; and a function made to refuse (answer a non-zero result without acting) as a
    // palmtop's service may, until it is given CLIP_OK again.
    const std::deque<uint16_t>& Calls() const { return calls_; }
    void Refuse(uint16_t function, uint16_t result);

private:
    struct Part {
        std::string format;
        std::string data;
    };
    struct Clip {
        std::string owner;
        std::vector<Part> parts;
    };

    void TakeHostText();

    Clip clip_;
    std::unique_ptr<Clip> building_;   // between 4703h and 4706h
    bool open_ = false;
    ClipboardHost* host_ = nullptr;
    std::deque<uint16_t> calls_;
    std::vector<std::pair<uint16_t, uint16_t>> refusals_;
};
