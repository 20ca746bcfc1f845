/*
 * Loads a plug-in module, builds a connected component and controller from its factory, and then
 * plays the host's part for audio, state and editor. A Plugin takes its factory from a Module,
 * which must outlive it. Parameter values reach one locked map from three sides: edits reported to
 * the handler, output queues of process calls, and full re-reads of the controller. Audio runs
 * only between prepare and unprepare. The editor works only while pump is called, because the
 * plug-in's descriptors and timers are served nowhere else.
 */
#include "Vst3TestHost.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "XClick.h"
#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <cstring>

namespace mavelo::vst3host
{
using namespace Steinberg;

namespace
{
template <typename Interface>
bool is (const TUID iid) { return FUnknownPrivate::iidEqual (iid, Interface::iid); }

double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

::Display* xDisplay (void* d) { return static_cast<::Display*> (d); }
} // namespace

//==============================================================================
Module::Module (const std::string& bundlePath)
{
    // The binary is named after the bundle: Foo.vst3 gives Foo.vst3/Contents/x86_64-linux/Foo.so.
    const juce::File bundle (bundlePath);
    const auto so = bundle.getChildFile ("Contents/x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
    // RTLD_NOW resolves every function symbol here, so an unresolved one shows up as a load error
    // and not as a crash in the middle of a test. RTLD_LOCAL keeps the bundle's symbols from
    // satisfying those of libraries loaded later.
    handle = dlopen (so.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        loadError = std::string ("dlopen failed: ") + dlerror();
        return;
    }

    using Entry = bool (*) (void*);
    using GetFactory = IPluginFactory* (*)();
    // The entry point receives the dlopen handle and has to succeed before the factory is asked
    // for.
    if (auto entry = reinterpret_cast<Entry> (dlsym (handle, "ModuleEntry")); entry == nullptr || ! entry (handle))
    {
        loadError = "ModuleEntry missing or failed";
        return;
    }
    if (auto get = reinterpret_cast<GetFactory> (dlsym (handle, "GetPluginFactory")))
        factory = get();
    if (factory == nullptr)
        loadError = "no plug-in factory";
}

Module::~Module()
{
    // The factory's code lives in the module, so it is released before ModuleExit runs.
    if (factory != nullptr)
        factory->release();
    // The module stays mapped: a JUCE bundle's threads and statics outlive ModuleExit's return.
    if (handle != nullptr)
        if (auto exit = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit")))
            exit();
}

//==============================================================================
tresult ParamQueue::getPoint (int32 index, int32& offset, Vst::ParamValue& value)
{
    // Negative indices must be refused: processBlock asks for count - 1, which is -1 for an empty
    // queue.
    if (index < 0 || index >= count)
        return kResultFalse;
    offset = points[(size_t) index].first;
    value = points[(size_t) index].second;
    return kResultTrue;
}

tresult ParamQueue::addPoint (int32 offset, Vst::ParamValue value, int32& index)
{
    // A 17th point is refused and index is left as it was.
    if (count >= capacity)
        return kResultFalse;
    // Points stay in the order they were added, whatever their offsets, and processBlock reads the
    // last one as the final value.
    points[(size_t) count] = { offset, value };
    index = count++;
    return kResultTrue;
}

tresult ParamQueue::queryInterface (const TUID iid, void** obj)
{
    if (is<FUnknown> (iid) || is<Vst::IParamValueQueue> (iid))
    {
        *obj = this;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

// Puts the value at sample offset 0 of the parameter's queue. Two adds for one id before a block
// give one queue with two points, in call order. With all 64 queues taken by other ids the change
// is dropped.
void ParamChanges::add (Vst::ParamID id, double value)
{
    int32 index = 0;
    if (auto* q = addParameterData (id, index))
        q->addPoint (0, value, index);
}

Vst::IParamValueQueue* ParamChanges::getParameterData (int32 index)
{
    return index >= 0 && index < count ? &queues[(size_t) index] : nullptr;
}

Vst::IParamValueQueue* ParamChanges::addParameterData (const Vst::ParamID& id, int32& index)
{
    // One queue per parameter: an id already in use gets its existing queue back.
    for (int32 i = 0; i < count; ++i)
        if (queues[(size_t) i].getParameterId() == id)
        {
            index = i;
            return &queues[(size_t) i];
        }
    if (count >= capacity)
        return nullptr;
    // clear() only resets the count of queues, so this slot may still hold the points of an
    // earlier block until it is reset.
    queues[(size_t) count].reset (id);
    index = count;
    return &queues[(size_t) count++];
}

tresult ParamChanges::queryInterface (const TUID iid, void** obj)
{
    if (is<FUnknown> (iid) || is<Vst::IParameterChanges> (iid))
    {
        *obj = this;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

//==============================================================================
tresult RunLoop::registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
    if (handler == nullptr)
        return kInvalidArgument;
    // One handler may be registered for several descriptors, each with an entry of its own.
    handlers.emplace_back (handler, fd);
    return kResultTrue;
}

tresult RunLoop::unregisterEventHandler (Linux::IEventHandler* handler)
{
    // Drops all entries of the handler, whatever their descriptor.
    handlers.erase (std::remove_if (handlers.begin(), handlers.end(), [&] (auto& h) { return h.first == handler; }),
                    handlers.end());
    return kResultTrue;
}

tresult RunLoop::registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval ms)
{
    if (handler == nullptr)
        return kInvalidArgument;
    // The first tick comes one full interval after registration.
    timers.push_back ({ handler, (double) ms, nowMs() + (double) ms });
    return kResultTrue;
}

tresult RunLoop::unregisterTimer (Linux::ITimerHandler* handler)
{
    timers.erase (std::remove_if (timers.begin(), timers.end(), [&] (auto& t) { return t.handler == handler; }),
                  timers.end());
    return kResultTrue;
}

tresult RunLoop::queryInterface (const TUID iid, void** obj)
{
    if (is<FUnknown> (iid) || is<Linux::IRunLoop> (iid))
    {
        *obj = this;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

// Alternates between waiting on descriptors and firing timers until the time is up. The body runs
// at least once, so pump (0) still serves what is ready. A slow callback can make it run longer
// than asked.
void RunLoop::pump (int milliseconds)
{
    const auto end = nowMs() + milliseconds;
    do
    {
        // Handlers may (un)register from inside a callback: serve a copy, checking each is still there.
        const auto current = handlers;
        std::vector<pollfd> fds;
        for (auto& h : current)
            fds.push_back ({ h.second, POLLIN, 0 });
        // Waits at most 2 ms, which bounds how late a timer is noticed. With no descriptors it
        // acts as a short sleep and keeps the loop from spinning. If it fails, revents stays 0 and
        // no handler is called.
        poll (fds.data(), (nfds_t) fds.size(), 2);
        // fds and current share their indices. Hang-ups and errors are passed on too, so that the
        // plug-in can notice a closed descriptor.
        for (size_t i = 0; i < fds.size(); ++i)
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0
                && std::find (handlers.begin(), handlers.end(), current[i]) != handlers.end())
                current[i].first->onFDIsSet (current[i].second);

        // The copy decides which timers are due, but the live entry is the one updated and fired,
        // so a timer removed by an earlier callback is skipped.
        const auto dueTimers = timers;
        for (auto& t : dueTimers)
            if (t.dueMs <= nowMs())
                for (auto& live : timers)
                    if (live.handler == t.handler)
                    {
                        // Rescheduled before the callback, which may unregister the timer and
                        // leave live dangling; the break then leaves the loop without touching the
                        // vector again. Missed ticks are not made up: a 20 ms timer due at 100 but
                        // served at 105 is next due at 125.
                        live.dueMs = nowMs() + live.intervalMs;
                        live.handler->onTimer();
                        break;
                    }
    } while (nowMs() < end);
}

//==============================================================================
struct Plugin::Host : public Vst::IHostApplication
{
    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const char16_t text[] = u"Mavelo test host";
        // Copies 16 characters and the terminator, 34 bytes, well within the 128 units of a
        // String128.
        std::memcpy (name, text, sizeof (text));
        return kResultOk;
    }

    // The host makes no objects for the plug-in, so a request for a message or an attribute list
    // is refused.
    tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kResultFalse;
    }

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (is<FUnknown> (iid) || is<Vst::IHostApplication> (iid))
        {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    // Lifetime belongs to the owning Plugin and not to a count, so queryInterface can hand out
    // this without adding a reference.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

struct Plugin::Handler : public Vst::IComponentHandler
{
    explicit Handler (Plugin& p) : owner (p) {}

    // Takes the thread id of its caller, so it has to run directly inside the plug-in's call. The
    // lock is needed because those calls may come from different threads.
    void note (HandlerCall::Kind kind, Vst::ParamID id, double value, int32 flags)
    {
        const std::lock_guard<std::mutex> lock (m);
        record.push_back ({ kind, std::this_thread::get_id(), id, value, flags });
    }

    tresult PLUGIN_API beginEdit (Vst::ParamID id) override
    {
        note (HandlerCall::beginEdit, id, 0.0, 0);
        return kResultOk;
    }

    tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue value) override
    {
        // note has released its lock before noteValue takes viewLock, so the two are not held
        // together and cannot deadlock.
        note (HandlerCall::performEdit, id, value, 0);
        owner.noteValue (id, value);
        return kResultOk;
    }

    tresult PLUGIN_API endEdit (Vst::ParamID id) override
    {
        note (HandlerCall::endEdit, id, 0.0, 0);
        return kResultOk;
    }

    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        // The re-read below happens inside the plug-in's own call and on its thread, so the
        // controller is re-entered before this returns.
        note (HandlerCall::restartComponent, 0, 0.0, flags);
        // As a host does: every value is read again.
        if ((flags & Vst::kParamValuesChanged) != 0)
            owner.readAllValues();
        return kResultOk;
    }

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (is<FUnknown> (iid) || is<Vst::IComponentHandler> (iid))
        {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    Plugin& owner;
    mutable std::mutex m;
    std::vector<HandlerCall> record;
};

struct Plugin::Frame : public IPlugFrame
{
    explicit Frame (Plugin& p) : owner (p) {}

    tresult PLUGIN_API resizeView (IPlugView* v, ViewRect* rect) override
    {
        if (v == nullptr || rect == nullptr)
            return kInvalidArgument;
        // Kept so that viewSize() follows resizes the plug-in asks for.
        owner.viewRect = *rect;
        if (owner.display != nullptr && owner.parent != 0)
        {
            // The window is resized before the view is told. X rejects a zero width or height,
            // hence the minimum of 1.
            XResizeWindow (xDisplay (owner.display), owner.parent, (unsigned) std::max (1, rect->getWidth()),
                           (unsigned) std::max (1, rect->getHeight()));
            // Xlib buffers requests, so without a flush the resize could wait until the next call
            // on this connection.
            XFlush (xDisplay (owner.display));
        }
        v->onSize (rect);
        return kResultTrue;
    }

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (is<FUnknown> (iid) || is<IPlugFrame> (iid))
        {
            *obj = this;
            return kResultOk;
        }
        // This is how the plug-in reaches the run loop: it asks the frame it was given. The loop
        // is a separate object and does not lead back to the frame.
        if (is<Linux::IRunLoop> (iid))
        {
            *obj = &owner.runLoop;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    Plugin& owner;
};

//==============================================================================
Plugin::Plugin (Module& module)
    : hostApp (std::make_unique<Host>()), handler (std::make_unique<Handler> (*this)),
      frame (std::make_unique<Frame> (*this))
{
    auto* factory = module.getFactory();
    if (factory == nullptr)
    {
        loadError = module.error();
        return;
    }

    // Takes the first class of the audio effect category and ignores later ones. If none is found
    // or creation fails, comp stays null and is caught below.
    for (int32 i = 0; i < factory->countClasses(); ++i)
    {
        PClassInfo info {};
        if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
        {
            factory->createInstance (info.cid, Vst::IComponent::iid, (void**) &comp);
            break;
        }
    }
    if (comp == nullptr || comp->initialize (hostApp.get()) != kResultOk)
    {
        loadError = "no audio effect class, or it did not initialise";
        return;
    }
    comp->queryInterface (Vst::IAudioProcessor::iid, (void**) &processor);

    TUID controllerId {};
    // The order of the tests matters: the component names its controller class, then that class is
    // created, then initialised. The processor queried above is checked here as well.
    if (comp->getControllerClassId (controllerId) != kResultOk
        || factory->createInstance (controllerId, Vst::IEditController::iid, (void**) &controller) != kResultOk
        || controller == nullptr || controller->initialize (hostApp.get()) != kResultOk || processor == nullptr)
    {
        loadError = "no controller or audio processor";
        // loaded() looks at controller alone, so clearing it is what marks the instance as failed.
        controller = nullptr;
        return;
    }

    Vst::IConnectionPoint *a = nullptr, *b = nullptr;
    comp->queryInterface (Vst::IConnectionPoint::iid, (void**) &a);
    controller->queryInterface (Vst::IConnectionPoint::iid, (void**) &b);
    // Connection points are optional. Each side must be given its peer, since it sends its
    // messages to the one it was connected to. The references from queryInterface are dropped
    // afterwards.
    if (a != nullptr && b != nullptr)
    {
        a->connect (b);
        b->connect (a);
    }
    if (a != nullptr)
        a->release();
    if (b != nullptr)
        b->release();

    // Set before the state is handed over, so that calls the controller makes while taking it are
    // recorded.
    controller->setComponentHandler (handler.get());

    // As a host does on load: the controller learns the component's state.
    {
        MemoryStream stream;
        comp->getState (&stream);
        // Writing left the position at the end; without the rewind the controller would read
        // nothing.
        stream.seek (0, IBStream::kIBSeekSet, nullptr);
        controller->setComponentState (&stream);
    }

    for (int32 i = 0; i < controller->getParameterCount(); ++i)
    {
        // Parameters whose info cannot be read are left out, so a position in the list need not
        // equal the controller's index.
        Vst::ParameterInfo info {};
        if (controller->getParameterInfo (i, info) == kResultOk)
            parameters.push_back ({ info.id, juce::String (juce::CharPointer_UTF16 ((const juce::CharPointer_UTF16::CharType*) info.title)),
                                    info.stepCount, info.flags });
    }
    // A restart request during the state transfer above found an empty parameter list and read
    // nothing, so this call is what first fills the view.
    readAllValues();
}

// Tears down in the reverse order of use: the editor while its controller lives, then audio, then
// the connection, and terminate before the last release of each part.
Plugin::~Plugin()
{
    closeEditor();
    unprepare();

    if (controller != nullptr)
    {
        Vst::IConnectionPoint *a = nullptr, *b = nullptr;
        comp->queryInterface (Vst::IConnectionPoint::iid, (void**) &a);
        controller->queryInterface (Vst::IConnectionPoint::iid, (void**) &b);
        if (a != nullptr && b != nullptr)
        {
            a->disconnect (b);
            b->disconnect (a);
        }
        if (a != nullptr)
            a->release();
        if (b != nullptr)
            b->release();
        controller->setComponentHandler (nullptr);
        controller->terminate();
        controller->release();
    }
    if (processor != nullptr)
        processor->release();
    if (comp != nullptr)
    {
        comp->terminate();
        comp->release();
    }
}

std::vector<HandlerCall> Plugin::calls() const
{
    // Returns a copy made under the lock, so the caller can walk it while the plug-in goes on
    // calling.
    const std::lock_guard<std::mutex> lock (handler->m);
    return handler->record;
}

void Plugin::clearCalls()
{
    const std::lock_guard<std::mutex> lock (handler->m);
    handler->record.clear();
}

const Plugin::Param* Plugin::find (const juce::String& title) const
{
    // The title must match exactly and the first match wins. The pointer stays valid as long as
    // the Plugin, because the list is filled only in the constructor.
    for (auto& p : parameters)
        if (p.title == title)
            return &p;
    return nullptr;
}

const Plugin::Param* Plugin::programParam() const
{
    for (auto& p : parameters)
        if ((p.flags & Vst::ParameterInfo::kIsProgramChange) != 0)
            return &p;
    return nullptr;
}

std::map<Vst::ParamID, double> Plugin::hostView() const
{
    const std::lock_guard<std::mutex> lock (viewLock);
    return view_;
}

void Plugin::readAllValues()
{
    // The controller is asked before noteValue takes viewLock, so no plug-in code runs under that
    // lock.
    for (auto& p : parameters)
        noteValue (p.id, controller->getParamNormalized (p.id));
}

void Plugin::noteValue (Vst::ParamID id, double value)
{
    const std::lock_guard<std::mutex> lock (viewLock);
    view_[id] = value;
}

//==============================================================================
bool Plugin::prepare (double sampleRate, int blockSize, int numChannels, bool doublePrecision)
{
    // Bus layout and process setup may change only while the component is inactive, so an earlier
    // run is stopped first. After a failed step prepared stays false.
    unprepare();
    channels = numChannels;
    block = blockSize;
    useDouble = doublePrecision;

    // Any count but 1 asks for stereo, so only 1 and 2 agree with the number of channel buffers
    // made below.
    Vst::SpeakerArrangement arrangement = numChannels == 1 ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo;
    if (processor->setBusArrangements (&arrangement, 1, &arrangement, 1) != kResultTrue)
        return false;
    const auto size = doublePrecision ? Vst::kSample64 : Vst::kSample32;
    if (processor->canProcessSampleSize (size) != kResultTrue)
        return false;
    Vst::ProcessSetup setup { Vst::kRealtime, size, blockSize, sampleRate };
    if (processor->setupProcessing (setup) != kResultTrue)
        return false;
    comp->activateBus (Vst::kAudio, Vst::kInput, 0, true);
    comp->activateBus (Vst::kAudio, Vst::kOutput, 0, true);

    // Buffers of both precisions are made here, so that processBlock need not resize them. The
    // pointer lists are rebuilt afterwards, since new vectors mean new addresses.
    in32.assign ((size_t) channels, std::vector<float> ((size_t) block));
    out32 = in32;
    in64.assign ((size_t) channels, std::vector<double> ((size_t) block));
    out64 = in64;
    inPtr32.clear(); outPtr32.clear(); inPtr64.clear(); outPtr64.clear();
    for (int c = 0; c < channels; ++c)
    {
        inPtr32.push_back (in32[(size_t) c].data());
        outPtr32.push_back (out32[(size_t) c].data());
        inPtr64.push_back (in64[(size_t) c].data());
        outPtr64.push_back (out64[(size_t) c].data());
    }

    if (comp->setActive (true) != kResultOk)
        return false;
    processor->setProcessing (true);
    prepared = true;
    return true;
}

void Plugin::unprepare()
{
    // Makes repeated calls harmless, and keeps the destructor from using a null processor when
    // loading failed.
    if (! prepared)
        return;
    processor->setProcessing (false);
    comp->setActive (false);
    prepared = false;
}

// The change waits in inChanges until the next processBlock. No lock guards that queue, so this
// must not overlap a process call on another thread.
void Plugin::queueChange (Vst::ParamID id, double value) { inChanges.add (id, value); }

tresult Plugin::processBlock (const std::function<void (const std::function<void()>&)>& around)
{
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < block; ++i)
        {
            // nextFloat lies in [0, 1), so samples lie in [-0.25, 0.25): 0.75 becomes 0.125. The
            // generator's fixed seed repeats the same noise in every run, and both precisions
            // receive the same values.
            const float v = 0.25f * (noise.nextFloat() * 2.0f - 1.0f);
            in32[(size_t) c][(size_t) i] = v;
            in64[(size_t) c][(size_t) i] = v;
        }

    Vst::AudioBusBuffers in {}, out {};
    in.numChannels = out.numChannels = channels;
    // The two pointer fields share storage in the SDK's struct, so only the one that matches
    // symbolicSampleSize may be set.
    if (useDouble)
    {
        in.channelBuffers64 = inPtr64.data();
        out.channelBuffers64 = outPtr64.data();
    }
    else
    {
        in.channelBuffers32 = inPtr32.data();
        out.channelBuffers32 = outPtr32.data();
    }

    Vst::ProcessContext context {};
    context.sampleRate = 48000.0;
    context.tempo = 120.0;
    // Only the tempo is marked valid. The playing flag is not set, so the transport reads as
    // stopped.
    context.state = Vst::ProcessContext::kTempoValid;

    // Cleared before the call, so that afterwards it holds this block's output changes alone.
    outChanges.clear();
    Vst::ProcessData data {};
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = useDouble ? Vst::kSample64 : Vst::kSample32;
    data.numSamples = block;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &in;
    data.outputs = &out;
    data.inputParameterChanges = &inChanges;
    data.outputParameterChanges = &outChanges;
    data.processContext = &context;

    // Stays kResultFalse if around never invokes the function it is given.
    tresult result = kResultFalse;
    const std::function<void()> call = [&] { result = processor->process (data); };
    if (around)
        around (call);
    else
        call();

    // Queued changes are delivered once, even if process reported a failure.
    inChanges.clear();
    for (int32 i = 0; i < outChanges.getParameterCount(); ++i)
    {
        auto* q = outChanges.getParameterData (i);
        int32 offset = 0;
        double value = 0.0;
        // Only the last point of each queue counts, being the value the parameter ends the block
        // with.
        if (q != nullptr && q->getPoint (q->getPointCount() - 1, offset, value) == kResultTrue)
            noteValue (q->getParameterId(), value);
    }
    return result;
}

//==============================================================================
juce::MemoryBlock Plugin::getState()
{
    MemoryStream stream;
    // A failure gives an empty block. On success the bytes are copied out before the stream goes
    // away.
    if (comp->getState (&stream) != kResultOk)
        return {};
    return { stream.getData(), (size_t) stream.getSize() };
}

bool Plugin::setState (const juce::MemoryBlock& state)
{
    // The stream works directly on the memory it is given and wants it writable, so it gets a
    // copy, which must outlive it.
    juce::MemoryBlock copy (state);
    MemoryStream stream (copy.getData(), (TSize) copy.getSize());
    if (comp->setState (&stream) != kResultOk)
        return false;
    // The component has consumed the stream, and the controller has to read the same bytes from
    // the start.
    stream.seek (0, IBStream::kIBSeekSet, nullptr);
    // Its result says little: the SDK's base answers kNotImplemented after the work is done.
    controller->setComponentState (&stream);
    // A host reads every value again after handing over a state.
    readAllValues();
    return true;
}

//==============================================================================
bool Plugin::openEditor()
{
    if (view != nullptr)
        return true;
    auto* x = XOpenDisplay (nullptr);
    if (x == nullptr)
        return false;
    // Stored before the checks that follow, so that closeEditor can still close the connection if
    // one of them fails.
    display = x;
    view = controller->createView (Vst::ViewType::kEditor);
    if (view == nullptr || view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue
        || view->getSize (&viewRect) != kResultOk)
        return false;

    parent = XCreateSimpleWindow (x, DefaultRootWindow (x), 0, 0,
                                  (unsigned) std::max (1, viewRect.getWidth()), (unsigned) std::max (1, viewRect.getHeight()),
                                  0, 0, 0);
    XMapWindow (x, parent);
    // Waits until the server has handled the requests. The plug-in may use a connection of its
    // own, on which the new window's id has to be known already.
    XSync (x, False);

    // The frame comes before attached, because the view finds the run loop through it and may
    // register handlers while attaching.
    view->setFrame (frame.get());
    if (view->attached ((void*) (uintptr_t) parent, kPlatformTypeX11EmbedWindowID) != kResultOk)
        return false;
    // Attaching may have changed the size. The pump then gives the plug-in time to create and map
    // its window, and success means that a child window really appeared.
    view->getSize (&viewRect);
    pump (300);
    return pluginWindow() != 0;
}

void Plugin::closeEditor()
{
    if (view != nullptr)
    {
        // The frame stays set during removed(), so the view can still reach the run loop to
        // unregister. The pump afterwards serves what the closing left behind.
        view->removed();
        view->setFrame (nullptr);
        view->release();
        view = nullptr;
        pump (50);
    }
    if (display != nullptr)
    {
        // Destroying the parent also destroys its children, so this waits until the view has let
        // go of its window.
        if (parent != 0)
            XDestroyWindow (xDisplay (display), parent);
        XCloseDisplay (xDisplay (display));
        display = nullptr;
        parent = 0;
    }
}

unsigned long Plugin::pluginWindow()
{
    if (display == nullptr || parent == 0)
        return 0;
    ::Window root = 0, up = 0, *children = nullptr;
    unsigned int count = 0;
    ::Window found = 0;
    // XQueryTree lists children from bottom to top, so the last is the topmost: of 2 children,
    // children[1].
    if (XQueryTree (xDisplay (display), parent, &root, &up, &children, &count) != 0 && count > 0)
        found = children[count - 1];
    if (children != nullptr)
        XFree (children);
    return found;
}

bool Plugin::click (int x, int y)
{
    const auto w = pluginWindow();
    if (w == 0)
        return false;
    // The callback lets the run loop be served during the click, since the plug-in handles its
    // events only inside pump.
    mavelo::test::sendClick (xDisplay (display), w, x, y, [this] { pump (50); });
    return true;
}

juce::Image Plugin::grab()
{
    const auto w = pluginWindow();
    XWindowAttributes a {};
    // Fails if there is no editor or the window has gone; an invalid image is returned, as it is
    // when XGetImage fails.
    if (w == 0 || XGetWindowAttributes (xDisplay (display), w, &a) == 0)
        return {};
    auto* xi = XGetImage (xDisplay (display), w, 0, 0, (unsigned) a.width, (unsigned) a.height, AllPlanes, ZPixmap);
    if (xi == nullptr)
        return {};
    // The image need not be cleared, as the loops write every pixel.
    juce::Image image (juce::Image::RGB, a.width, a.height, false);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
        {
            // Expects 8 bits per channel with red highest: 0x204060 gives red 32, green 64 and
            // blue 96.
            const auto p = XGetPixel (xi, x, y);
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) ((p >> 16) & 0xff), (juce::uint8) ((p >> 8) & 0xff),
                                                  (juce::uint8) (p & 0xff)));
        }
    XDestroyImage (xi);
    return image;
}
} // namespace mavelo::vst3host
