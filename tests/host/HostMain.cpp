#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace
{
// A host is a framework application: only then does the framework make Xlib thread-safe
// and install its X error handlers, which a hosted editor relies on. The tests run on
// the message thread, before its dispatch loop starts.
class HostTestApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "kovra_vst3_host_tests"; }
    const juce::String getApplicationVersion() override { return "1"; }

    void initialise (const juce::String&) override
    {
        setApplicationReturnValue (RUN_ALL_TESTS() == 0 ? 0 : 1);
        quit();
    }

    void shutdown() override {}
};
} // namespace

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return new HostTestApplication(); };
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
