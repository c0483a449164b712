/*
 * Fills the process-wide image buffer of the current project and writes it out.
 */
#include "configurator/CurrentImage.h"

#include "configurator/ProjectPaths.h"

#include <algorithm>

std::uint8_t ImageBuffer[ImageCapacity];
std::int32_t ImageLength = 0;

void BuildImage() {
    // Set before the build, so a build that throws leaves ImageLength at the header length.
    ImageLength = ImageHeaderLength;
    const TImage image = BuildImage(ProjectDir);
    std::copy(image.begin(), image.end(), ImageBuffer);
    ImageLength = static_cast<std::int32_t>(image.size());
}

void WriteImage() {
    WriteImage(ProjectDir, TImage(ImageBuffer, ImageBuffer + ImageLength));
}
