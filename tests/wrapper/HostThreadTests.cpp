// Which threads the wrapper calls the host on, and what it sends back for a change the host made
// itself. The host here is the plain SDK host of support/vst3host: this thread is its UI thread,
// a thread of the test stands for any other thread of the host, and every call the bundle makes
// into the component handler is recorded with its thread. A call from a thread that is neither
// comes from inside the bundle (JUCE's own message thread, before the host attaches a run loop).
//
// The steps a host takes: set "Program" through the controller from its UI thread and from
// another thread, restore a saved state, open the editor and click a program button, set
// "Program" once more with the editor open; after each the audio runs on and the UI loop is
// served. The host's own changes bring no restart request; the click brings exactly one, on the
// UI thread; after the click the host's view of every value and of the program is what the
// processor holds.
#include <Vst3TestHost.h>

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <thread>

using namespace mavelo::vst3host;

namespace
{
struct Board
{
    const char* bundle;
    int clickX, clickY; // the centre of program button 4 ("Tidal Harmony") in the editor at its opening size
};

void PrintTo (const Board& b, std::ostream* os) { *os << juce::File (b.bundle).getFileNameWithoutExtension(); }

struct Counts
{
    int ui = 0, otherHost = 0, bundle = 0, restarts = 0;
};

Counts count (const std::vector<HandlerCall>& calls, std::thread::id ui, std::thread::id other)
{
    Counts c;
    for (auto& call : calls)
    {
        (call.thread == ui ? c.ui : call.thread == other ? c.otherHost : c.bundle)++;
        c.restarts += call.kind == HandlerCall::restartComponent ? 1 : 0;
    }
    return c;
}

std::ostream& operator<< (std::ostream& o, const Counts& c)
{
    return o << c.restarts << " restart(s); calls on the UI thread " << c.ui << ", on another host thread "
             << c.otherHost << ", on the bundle's own threads " << c.bundle;
}

// The audio keeps running on a thread of its own and the UI loop is served, as in a host, so that
// anything the plug-in sends later has the time to arrive.
void settle (Plugin& p)
{
    for (int i = 0; i < 6; ++i)
    {
        std::thread audio ([&] { p.processBlock(); });
        audio.join();
        p.pump (40);
    }
}

class HostThreads : public ::testing::TestWithParam<Board>
{
};

TEST_P (HostThreads, HostChangesComeBackWithoutRestartsAndTheClickOnceOnTheUiThread)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (run under xvfb-run)";

    Module module (GetParam().bundle);
    ASSERT_TRUE (module.loaded()) << module.error();
    Plugin p (module);
    ASSERT_TRUE (p.loaded()) << p.error();
    ASSERT_TRUE (p.prepare (48000.0, 256, 2, false));
    const auto* program = p.programParam();
    ASSERT_NE (program, nullptr);
    const auto programValue = [&] (int index) { return (double) index / (double) program->stepCount; };

    settle (p);
    p.clearCalls();

    const auto ui = std::this_thread::get_id();
    std::thread::id other;
    const auto step = [&] (const char* name, int expectedRestarts, const std::function<void()>& action)
    {
        p.clearCalls();
        action();
        settle (p);
        const auto calls = p.calls();
        const auto c = count (calls, ui, other);
        std::cout << "[ " << name << " ] " << c << "\n";
        EXPECT_EQ (c.restarts, expectedRestarts) << name;
        EXPECT_EQ (c.ui, (int) calls.size()) << name << ": every call on the host's UI thread";
        for (auto& call : calls)
            EXPECT_TRUE (call.kind != HandlerCall::restartComponent || call.thread == ui)
                << name << ": restart request off the UI thread";
    };

    // The host's view of every value against the processor's truth: a second instance restored
    // from this one's state, read back through its controller (which takes every value from its
    // processor). A program the host chose itself is left out: the host knows it already.
    const auto expectViewMatches = [&] (const char* name, bool withProgram)
    {
        Plugin truth (module);
        ASSERT_TRUE (truth.loaded());
        ASSERT_TRUE (truth.setState (p.getState()));
        const auto view = p.hostView();
        for (auto& param : p.params())
        {
            if (param.id == program->id && ! withProgram)
                continue;
            ASSERT_EQ (view.count (param.id), 1u);
            EXPECT_NEAR (view.at (param.id), truth.controllerValue (param.id), 1e-6)
                << name << ": host's view of " << param.title;
        }
    };

    step ("Program from the UI thread", 0, [&] { p.editController().setParamNormalized (program->id, programValue (2)); });
    expectViewMatches ("Program from the UI thread", false);
    const auto saved = p.getState();

    // The program's values are set on that thread, and reach the host with the next process call.
    step ("Program from another thread", 0, [&] {
        std::thread t ([&] { p.editController().setParamNormalized (program->id, programValue (5)); });
        other = t.get_id();
        t.join();
    });
    expectViewMatches ("Program from another thread", false);

    step ("State restored", 0, [&] { ASSERT_TRUE (p.setState (saved)); });

    ASSERT_TRUE (p.openEditor()) << "no editor window";
    settle (p);
    step ("Program button clicked", 1, [&] { ASSERT_TRUE (p.click (GetParam().clickX, GetParam().clickY)); });

    {
        Plugin truth (module);
        ASSERT_TRUE (truth.loaded());
        ASSERT_TRUE (truth.setState (p.getState()));
        ASSERT_NEAR (truth.controllerValue (program->id), programValue (4), 1e-9) << "the click missed program button 4";
    }
    expectViewMatches ("Program button clicked", true);

    // With the host's run loop serving JUCE's messages, a program the host sets still stays its own.
    step ("Program from the UI thread, editor open", 0, [&] { p.editController().setParamNormalized (program->id, programValue (1)); });
    p.closeEditor();
}

INSTANTIATE_TEST_SUITE_P (Wrapper, HostThreads,
                          ::testing::Values (Board { HOLLISAR_BUNDLE, 618, 108 }, Board { ZORAVEL_BUNDLE, 532, 108 }),
                          [] (const auto& info) { return juce::File (info.param.bundle).getFileNameWithoutExtension().toStdString(); });
} // namespace
