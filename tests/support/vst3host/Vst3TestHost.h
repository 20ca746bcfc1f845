// A small VST3 host written from the SDK's interfaces alone: it loads a bundle's module with
// dlopen, makes the component and the controller, connects them, and drives them itself
// (process calls, parameter queues, states, an editor view in an X window with a run loop of
// its own). Unlike JUCE's hosting, nothing runs between a test and the bundle's entry points.
//
// The component handler records the calling thread of every call the plug-in makes into it, so
// a test can tell the host's UI thread (the thread that made the Plugin) from any other.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
#undef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mavelo::vst3host
{
namespace Vst = Steinberg::Vst;
using Steinberg::tresult;

// The module of one bundle, loaded for as long as this lives.
class Module
{
public:
    explicit Module (const std::string& bundlePath);
    ~Module();

    bool loaded() const { return factory != nullptr; }
    const std::string& error() const { return loadError; }
    Steinberg::IPluginFactory* getFactory() const { return factory; }

private:
    void* handle = nullptr;
    Steinberg::IPluginFactory* factory = nullptr;
    std::string loadError;
};

// One call of the plug-in into the host's component handler.
struct HandlerCall
{
    enum Kind { restartComponent, performEdit, beginEdit, endEdit };
    Kind kind;
    std::thread::id thread;
    Vst::ParamID id = 0;
    double value = 0.0;
    Steinberg::int32 flags = 0;
};

// Fixed-capacity parameter queues, so that the host allocates nothing inside a process call.
class ParamQueue : public Vst::IParamValueQueue
{
public:
    void reset (Vst::ParamID newId) { id = newId; count = 0; }

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return count; }
    tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& offset, Vst::ParamValue& value) override;
    tresult PLUGIN_API addPoint (Steinberg::int32 offset, Vst::ParamValue value, Steinberg::int32& index) override;

    tresult PLUGIN_API queryInterface (const Steinberg::TUID, void**) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    static constexpr int capacity = 16;
    Vst::ParamID id = 0;
    Steinberg::int32 count = 0;
    std::array<std::pair<Steinberg::int32, double>, capacity> points {};
};

class ParamChanges : public Vst::IParameterChanges
{
public:
    void clear() { count = 0; }
    void add (Vst::ParamID id, double value);

    Steinberg::int32 PLUGIN_API getParameterCount() override { return count; }
    Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override;
    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, Steinberg::int32& index) override;

    tresult PLUGIN_API queryInterface (const Steinberg::TUID, void**) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    static constexpr int capacity = 64;
    Steinberg::int32 count = 0;
    std::array<ParamQueue, capacity> queues;
};

// The host's run loop: file descriptors and timers the plug-in registers, served by pump() on the
// thread that calls it (the host's UI thread).
class RunLoop : public Steinberg::Linux::IRunLoop
{
public:
    tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler*, Steinberg::Linux::FileDescriptor) override;
    tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler*) override;
    tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler*, Steinberg::Linux::TimerInterval) override;
    tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler*) override;

    tresult PLUGIN_API queryInterface (const Steinberg::TUID, void**) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    // Serves whatever is ready for about this long.
    void pump (int milliseconds);
    bool empty() const { return handlers.empty(); }

private:
    struct Timer
    {
        Steinberg::Linux::ITimerHandler* handler;
        double intervalMs, dueMs;
    };
    std::vector<std::pair<Steinberg::Linux::IEventHandler*, int>> handlers;
    std::vector<Timer> timers;
};

// One instance of the bundle's first audio effect class: component, controller and the host's
// side of both. Make it, and call everything but the named exceptions, on one thread: that
// thread is the host's UI thread.
class Plugin
{
public:
    explicit Plugin (Module& module);
    ~Plugin();

    bool loaded() const { return controller != nullptr; }
    const std::string& error() const { return loadError; }

    Vst::IComponent& component() { return *comp; }
    Vst::IAudioProcessor& audioProcessor() { return *processor; }
    Vst::IEditController& editController() { return *controller; }

    // --- the handler's record ---
    std::vector<HandlerCall> calls() const;
    void clearCalls();
    std::thread::id uiThread() const { return ui; }

    // --- parameters ---
    struct Param
    {
        Vst::ParamID id;
        juce::String title;
        Steinberg::int32 stepCount;
        Steinberg::int32 flags;
    };
    const std::vector<Param>& params() const { return parameters; }
    const Param* find (const juce::String& title) const;
    const Param* programParam() const;
    // The host's idea of each value: read at load, then kept from performEdit, from the output
    // parameter changes of process calls and from re-reading all values on a restart request.
    std::map<Vst::ParamID, double> hostView() const;
    // What the controller reports now.
    double controllerValue (Vst::ParamID id) { return controller->getParamNormalized (id); }

    // --- audio (any one thread may process, as a host's audio thread does) ---
    // Bus layouts, setupProcessing, setActive and setProcessing.
    bool prepare (double sampleRate, int blockSize, int numChannels, bool doublePrecision);
    void unprepare();
    // Queues a change for the next process call.
    void queueChange (Vst::ParamID id, double value);
    // One process call on a block of noise; output parameter changes update the host's view.
    // inspect, if set, runs on the calling thread around nothing but the plug-in's process call.
    tresult processBlock (const std::function<void (const std::function<void()>&)>& around = {});

    // --- state ---
    juce::MemoryBlock getState();
    // IComponent::setState and IEditController::setComponentState, as a host restores a project.
    bool setState (const juce::MemoryBlock& state);

    // --- editor ---
    // Creates the editor view and attaches it to an X window of the host's own.
    bool openEditor();
    void closeEditor();
    // Serves the run loop for about this long (on the UI thread).
    void pump (int milliseconds) { runLoop.pump (milliseconds); }
    // A click into the editor at view coordinates, sent to the plug-in's X window.
    bool click (int x, int y);
    Steinberg::ViewRect viewSize() const { return viewRect; }
    // The editor's pixels as the X server shows them (for finding one's way on a new board).
    juce::Image grab();

private:
    struct Host;
    struct Handler;
    struct Frame;
    std::unique_ptr<Host> hostApp;
    std::unique_ptr<Handler> handler;
    std::unique_ptr<Frame> frame;
    RunLoop runLoop;

    Vst::IComponent* comp = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    Vst::IEditController* controller = nullptr;
    Steinberg::IPlugView* view = nullptr;
    std::string loadError;
    std::thread::id ui = std::this_thread::get_id();
    std::vector<Param> parameters;

    mutable std::mutex viewLock;
    std::map<Vst::ParamID, double> view_;
    void readAllValues();
    void noteValue (Vst::ParamID id, double value);

    // audio
    bool prepared = false, useDouble = false;
    int channels = 2, block = 0;
    std::vector<std::vector<float>> in32, out32;
    std::vector<std::vector<double>> in64, out64;
    std::vector<float*> inPtr32, outPtr32;
    std::vector<double*> inPtr64, outPtr64;
    ParamChanges inChanges, outChanges;
    juce::Random noise { 7 };

    // editor
    // X11's own types stay out of this header: its macros clash with GoogleTest's names.
    void* display = nullptr;       // ::Display*
    unsigned long parent = 0;      // ::Window
    Steinberg::ViewRect viewRect {};
    unsigned long pluginWindow();

    friend struct Handler;
};
} // namespace mavelo::vst3host
