// The client of the companion process `Quillon32_V200` (formats/modules/CompanionProtocol.h):
// finding and starting it, its four channels of shared areas and events, the hand-shake and
// version check, connections on its modules, the request and answer exchange with call-backs,
// area growth, time-outs and restarts. One program-wide companion is shared; a handle created
// as private gets one of its own.
//
// Threads: every channel has a lock; channel 1 (the "Play" thread, the driver thread and render
// workers) uses the process lock, which readers on those threads hold across request buffer,
// call and copying the answer (GetLock). An exchange waits at most 10 x 2 s for a companion that
// still runs; a companion found gone is restarted by the next Create.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

class Quillon32Process;

class Quillon32Client
{
public:
    Quillon32Client();
    ~Quillon32Client();
    Quillon32Client(const Quillon32Client&) = delete;
    Quillon32Client& operator=(const Quillon32Client&) = delete;

    using Callback = uint32_t (*)(uint8_t* area, void* context, uint8_t* areaAgain);

    // Binds to the shared companion (private 0) or the handle's own; starts it when it is not
    // running. 1 or 0.
    int32_t Create(int32_t privateProcess);
    // A connection on a companion module; 1 or 0 (the module refused, or no companion).
    int32_t Open(uint32_t module);
    // Closes the connection; the companion's result.
    uint32_t Close();
    // Sends the request on the calling thread's channel; the area the answer lies in, or null
    // (then *result is 0).
    uint8_t* Call(uint32_t request, uint32_t* result, Callback callback = nullptr, void* context = nullptr,
                  bool pump = false);
    // The payload of the calling thread's area, grown to hold `size` bytes; null when it cannot.
    uint8_t* GetRequestBuffer(int32_t size, int32_t* capacity);
    // The calling thread's area (its header).
    uint8_t* GetResponseBuffer();
    std::recursive_mutex* GetLock();
    // Bit 0 of the notification byte, cleared.
    int32_t TakeNotifyFlag();
    // The channel of the calling thread: 3 overview worker, 1 "Play", 2 "Cache", 0 main thread,
    // 1 other threads with a thread slot, else 0.
    static int32_t ChannelForThread();

    uint32_t connection() const { return connection_; }
    // The running companion's process id (tests: to end it from outside); 0 when none.
    int32_t ProcessId() const;

    // Tests and fuzz targets: a function that sees every answer (the whole area, header included)
    // before its caller does and may change it, as a faulty companion would. Null: none.
    using AnswerHook = void (*)(uint32_t request, uint8_t* area, int32_t size);
    static void SetAnswerHookForTests(AnswerHook hook);

private:
    uint32_t connection_ = 0;
    uint32_t module_ = 0;
    Quillon32Process* process_ = nullptr;
    std::unique_ptr<Quillon32Process> owned_;
};

// Blocks through the shared companion (zlib): the companion's result code (0 success), or -6
// when it cannot be reached. *length: in the destination's capacity, out the output length.
int32_t CompressViaCompanion(uint8_t* destination, uint32_t* length, const uint8_t* source, uint32_t sourceLength);
int32_t DecompressViaCompanion(uint8_t* destination, uint32_t* length, const uint8_t* source, uint32_t sourceLength);
