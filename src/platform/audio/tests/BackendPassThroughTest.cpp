// The JACK and ALSA drivers carry audio through unchanged: a host that copies every input to
// the output of the same number gets back, bit for bit, what a JACK client played into it or
// what an ALSA "file" plugin fed it.
#include "AudioTestSupport.h"

#include "platform/audio/core/AudioBackend.h"
#include "platform/audio/core/WavFile.h"

#include <jack/jack.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
using audiotest::TestHost;

// The JACK server hands each cycle from client to client through its own process, which the
// thread sanitizer cannot follow: every buffer would look raced.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define HALMORA_UNDER_TSAN 1
#endif
#endif
#ifndef HALMORA_UNDER_TSAN
#define HALMORA_UNDER_TSAN 0
#endif

// A jackd of our own on the dummy back-end, stopped by its pid. It runs at 192 kHz, so the
// 480,000 frames of a ten-second 48 kHz file pass in two and a half seconds; the samples do not
// care which rate the server names.
class JackServer
{
public:
    bool Start(const std::string& name)
    {
        name_ = name;
        pid_ = ::fork();
        if (pid_ == 0)
        {
            ::setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
            std::freopen("/dev/null", "w", stdout);
            ::execlp("jackd", "jackd", "--no-realtime", "--sync", "-n", name.c_str(), "-d", "dummy", "-r", "192000", "-p",
                     "1024", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 100; ++i)
        {
            if (halmora::audio::JackServerAnswers(name))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    ~JackServer()
    {
        if (pid_ > 0)
        {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }

private:
    std::string name_;
    pid_t pid_ = -1;
};

bool HaveProgram(const char* name)
{
    const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Float samples that are exact in every format on the way: multiples of 2^-23 below 1.
std::vector<float> TestSignal(size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<float> s(count);
    for (float& v : s)
        v = static_cast<float>(static_cast<int32_t>(random() % 16777216u) - 8388608) / 8388608.0f;
    return s;
}

// The client on the other side: plays `signal` (interleaved stereo) into the driver's inputs
// and keeps what comes back from its outputs.
struct JackTester
{
    jack_client_t* client = nullptr;
    jack_port_t* out[2] = {};
    jack_port_t* in[2] = {};
    const std::vector<float>* signal = nullptr;
    size_t played = 0;
    size_t wanted = 0; // frames to hear
    std::vector<float> heard[2];
    std::atomic<bool> go{false}, done{false};

    // Plays and listens from the first whole period after the ports were connected.
    static int Process(jack_nframes_t n, void* arg)
    {
        auto* t = static_cast<JackTester*>(arg);
        if (!t->go.load() || t->done.load())
            return 0;
        const size_t total = t->signal->size() / 2;
        for (int c = 0; c < 2; ++c)
        {
            auto* o = static_cast<float*>(jack_port_get_buffer(t->out[c], n));
            const auto* i = static_cast<const float*>(jack_port_get_buffer(t->in[c], n));
            for (jack_nframes_t f = 0; f < n; ++f)
            {
                const size_t k = t->played + f;
                o[f] = k < total ? (*t->signal)[2 * k + static_cast<size_t>(c)] : 0.0f;
                if (t->heard[c].size() < t->wanted)
                    t->heard[c].push_back(i[f]);
            }
        }
        t->played += n;
        if (t->heard[0].size() == t->wanted)
            t->done = true;
        return 0;
    }
    static int Xrun(void* arg)
    {
        auto* t = static_cast<JackTester*>(arg);
        if (t->go.load() && !t->done.load())
            t->xruns.fetch_add(1);
        return 0;
    }
    std::atomic<int> xruns{0};
};

class BackendPassThroughTest : public audiotest::TempConfig
{
};

// One run of ten seconds there and back on a fresh server. `xruns` counts the periods the server
// says it missed: on a loaded machine the dummy back-end's clock outruns the clients, and a run
// that lost audio in a missed period says nothing about the driver.
void RunJackPassThrough(const std::string& root, int attempt, int* xruns, size_t* mismatches)
{
    const std::string server = "halmora-test-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    JackServer jackd;
    ASSERT_TRUE(jackd.Start(server));

    TestHost host(CLSID_HalmoraJackAsio);
    host.Set("server", server);
    host.Set("client", "halmora");
    ASSERT_TRUE(host.Init()) << host.error;
    ASSERT_EQ(host.CreateAllBuffers(false), kAsioOk);
    host.onBlock = [&](const TestHost::Block& b) {
        for (size_t c = 0; c < b.inputs.size(); ++c)
            std::memcpy(b.outputs[c], b.inputs[c], static_cast<size_t>(host.frames) * sizeof(float));
    };
    ASSERT_EQ(host.driver->start(), kAsioOk);

    // Ten seconds of stereo float from a WAV file.
    halmora::audio::WavData wav{2, 48000, kAsioFloat32Lsb, {}};
    const std::vector<float> generated = TestSignal(2 * 48000 * 10, 7);
    wav.frames.resize(generated.size() * sizeof(float));
    std::memcpy(wav.frames.data(), generated.data(), wav.frames.size());
    ASSERT_TRUE(halmora::audio::WriteWavFile(root + "/ten.wav", wav));
    halmora::audio::WavData read;
    std::string why;
    ASSERT_TRUE(halmora::audio::ReadWavFile(root + "/ten.wav", &read, &why)) << why;
    std::vector<float> signal(read.frames.size() / sizeof(float));
    std::memcpy(signal.data(), read.frames.data(), read.frames.size());
    ASSERT_EQ(signal.size(), static_cast<size_t>(2 * 48000 * 10));
    JackTester tester;
    tester.signal = &signal;
    tester.wanted = 48000 * 10 + 4 * 1024;
    for (auto& h : tester.heard) h.reserve(tester.wanted);
    jack_status_t status{};
    tester.client = jack_client_open("tester", static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status,
                                     server.c_str());
    ASSERT_NE(tester.client, nullptr);
    for (int c = 0; c < 2; ++c)
    {
        tester.out[c] = jack_port_register(tester.client, ("out_" + std::to_string(c + 1)).c_str(),
                                           JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        tester.in[c] = jack_port_register(tester.client, ("in_" + std::to_string(c + 1)).c_str(),
                                          JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    }
    jack_set_process_callback(tester.client, &JackTester::Process, &tester);
    jack_set_xrun_callback(tester.client, &JackTester::Xrun, &tester);
    ASSERT_EQ(jack_activate(tester.client), 0);
    for (int c = 1; c <= 2; ++c)
    {
        const std::string n = std::to_string(c);
        ASSERT_EQ(jack_connect(tester.client, ("tester:out_" + n).c_str(), ("halmora:in_" + n).c_str()), 0);
        ASSERT_EQ(jack_connect(tester.client, ("halmora:out_" + n).c_str(), ("tester:in_" + n).c_str()), 0);
    }
    tester.go = true;
    for (int i = 0; i < 3000 && !tester.done.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    jack_deactivate(tester.client);
    jack_client_close(tester.client);
    EXPECT_EQ(host.driver->stop(), kAsioOk);
    *xruns = tester.xruns.load();
    if (!tester.done.load() && *xruns > 0)
    {
        *mismatches = 1;
        return;
    }
    ASSERT_TRUE(tester.done.load());

    // The signal comes back a whole number of periods later (the order in which the server
    // runs the two clients decides how many); compare all ten seconds from its first sample.
    const std::vector<float>& left = tester.heard[0];
    size_t start = 0;
    while (start < left.size() && left[start] == 0.0f) ++start;
    ASSERT_LT(start + 48000 * 10, left.size() + 1);
    ASSERT_EQ(start % 1024, 0u);
    for (size_t f = 0; f < 48000 * 10; ++f)
        for (int c = 0; c < 2; ++c)
            *mismatches += tester.heard[c][start + f] != signal[2 * f + static_cast<size_t>(c)];
    EXPECT_GT(host.blocks.load(), 48000 * 10 / 1024);
}

TEST_F(BackendPassThroughTest, JackCarriesTenSecondsThereAndBackUnchanged)
{
    if (HALMORA_UNDER_TSAN)
        GTEST_SKIP() << "the JACK server's hand-over between clients is invisible to the thread sanitizer";
    if (!HaveProgram("jackd"))
        GTEST_SKIP() << "jackd is not installed (scripts/packages.txt brings it)";
    // A run that lost audio while the server missed periods is tried again; a run that lost audio
    // with every period kept is a fault of the driver.
    int xruns = 0;
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        size_t mismatches = 0;
        RunJackPassThrough(root, attempt, &xruns, &mismatches);
        if (HasFatalFailure())
            return;
        if (mismatches == 0 || xruns == 0)
        {
            EXPECT_EQ(mismatches, 0u);
            return;
        }
    }
    GTEST_SKIP() << "the machine is too busy for the JACK server to keep its period (" << xruns
                 << " missed in the last of four runs, each of which lost audio)";
}

TEST_F(BackendPassThroughTest, AlsaFilePluginBytesComeBackUnchanged)
{
    // 20000 stereo frames of 32-bit samples through the "file" plugin over the "null" device.
    const std::string inFile = root + "/in.raw", outFile = root + "/out.raw", conf = root + "/asoundrc";
    std::vector<uint8_t> bytes(20000 * 8);
    std::mt19937 random(11);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    std::ofstream(inFile, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                  static_cast<std::streamsize>(bytes.size()));
    std::ofstream(conf) << "pcm.halmora_test_play { type file slave.pcm \"null\" file \"" << outFile
                        << "\" format \"raw\" }\n"
                        << "pcm.halmora_test_capture { type file slave.pcm \"null\" file \"/dev/null\" infile \""
                        << inFile << "\" format \"raw\" }\n";
    ::setenv("ALSA_CONFIG_PATH", ("/usr/share/alsa/alsa.conf:" + conf).c_str(), 1);

    TestHost host(CLSID_HalmoraAlsaAsio);
    host.Set("playback", "halmora_test_play");
    host.Set("capture", "halmora_test_capture");
    host.Set("rate", "48000");
    host.Set("buffer", "256");
    ASSERT_TRUE(host.Init()) << host.error;
    ASSERT_EQ(host.CreateAllBuffers(false), kAsioOk);
    std::atomic<int32_t> copied{0};
    host.onBlock = [&](const TestHost::Block& b) {
        for (size_t c = 0; c < b.inputs.size(); ++c)
            std::memcpy(b.outputs[c], b.inputs[c], static_cast<size_t>(host.frames) * 4);
        ++copied;
    };
    ASSERT_EQ(host.driver->start(), kAsioOk);
    // Unpaced: the device runs as fast as it can; stop once everything went through.
    for (int i = 0; i < 1000 && copied.load() < 20000 / 256 + 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(host.driver->stop(), kAsioOk);
    host.driver->disposeBuffers();
    host.driver->Release();
    host.driver = nullptr;

    std::ifstream played(outFile, std::ios::binary);
    const std::vector<uint8_t> out{std::istreambuf_iterator<char>(played), std::istreambuf_iterator<char>()};
    ASSERT_GE(out.size(), bytes.size() / 256 / 8 * 256 * 8);
    const size_t whole = bytes.size() / (256 * 8) * (256 * 8);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(whole), out.begin()));
}

TEST_F(BackendPassThroughTest, HardwareThatIsNotThereFailsClearly)
{
    TestHost host(CLSID_HalmoraAlsaAsio);
    host.Set("playback", "hw:97");
    host.Set("inputs", "0");
    EXPECT_FALSE(host.Init());
    EXPECT_NE(host.error.find("hw:97"), std::string::npos);

    TestHost jack(CLSID_HalmoraJackAsio);
    jack.Set("server", "halmora-no-such-server");
    EXPECT_FALSE(jack.Init());
    EXPECT_NE(jack.error.find("JACK"), std::string::npos);
}
} // namespace
