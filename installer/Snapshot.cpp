/*
 * Draws the installer view off screen and saves the picture. runSnapshot builds a view, has it set
 * to a fixed state, paints that state into an image and writes the image to the wanted path.
 * Preparing must come before rendering, because the painting shows the view's fields as they
 * stand. Problems travel back as text and turn into exit code 1 only at the end.
 */
#include "Snapshot.h"

#include "CommandLine.h"
#include <cstdio>

namespace mavelo::installer
{
void prepareSnapshot (InstallerView& view, const juce::String& countToken)
{
    view.stopTimer();

    if (view.products.empty() && ! view.knobs.empty())
        for (const auto& knob : view.knobs)
            view.products.push_back ({ knob.productIndex, {} });

    const int count = readCount (countToken);
    // A negative count places nothing and a large one is capped: with 6 knobs, -1 gives 0, 4 gives
    // 4 and 99 gives 6.
    const int m = count < 0 ? 0 : juce::jmin (count, (int) view.knobs.size());

    for (int i = 0; i < m; ++i)
    {
        auto& knob = view.knobs[(size_t) i];
        knob.state = KnobState::landed;
        knob.order = i;
        knob.startTime = -10.0f; // long past: no squash, no sparkles
    }

    view.launched = view.shownPlaced = m;
    view.done = m == (int) view.knobs.size();
    view.installButton.setButtonText (view.done ? "DONE" : "INSTALL");
    view.installButton.setEnabled (true);
}

juce::Image renderSnapshot (InstallerView& view)
{
    constexpr float scale = 2.0f;
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) view.getWidth() * scale),
                       juce::roundToInt ((float) view.getHeight() * scale), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    view.paintEntireComponent (g, true);
    return image;
}

juce::String writeSnapshot (const juce::Image& image, const juce::File& path)
{
    if (path.isDirectory())
        return path.getFullPathName() + " is a folder";
    if (! path.getParentDirectory().isDirectory())
        return "there is no folder " + path.getParentDirectory().getFullPathName();

    const juce::TemporaryFile temporary (path, juce::TemporaryFile::useHiddenFile);
    {
        // The inner scope closes the stream before the rename below. An early return leaves the
        // temporary file to its destructor, which deletes it.
        juce::FileOutputStream out (temporary.getFile(), 16384);
        if (! out.openedOk())
            return "cannot write " + temporary.getFile().getFullPathName();
        if (! juce::PNGImageFormat().writeImageToStream (image, out))
            return "cannot encode the PNG";
        // Buffered bytes may reach the disk only now, so the status is read after the flush.
        out.flush();
        if (out.getStatus().failed())
            return out.getStatus().getErrorMessage();
    }

    if (std::rename (temporary.getFile().getFullPathName().toRawUTF8(), path.getFullPathName().toRawUTF8()) != 0)
        return "cannot replace " + path.getFullPathName();
    return {};
}

int runSnapshot (const juce::String& pathToken, const juce::String& countToken)
{
    InstallerView view;
    prepareSnapshot (view, countToken);
    const auto image = renderSnapshot (view);

    const auto path = fileFromToken (pathToken);
    const auto problem = writeSnapshot (image, path);
    if (problem.isNotEmpty())
    {
        std::fprintf (stderr, "MAVELO Installer: snapshot not written: %s\n", problem.toRawUTF8());
        return 1;
    }
    return 0;
}
} // namespace mavelo::installer
