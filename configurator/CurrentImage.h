#pragma once

#include "params/ImageBuilder.h"

#include <cstdint>

// The process-wide image of the current project, ProjectDir's: the image from its first byte;
// bytes beyond ImageLength are never written.
extern std::uint8_t ImageBuffer[ImageCapacity];
extern std::int32_t ImageLength;

// BuildImage(ProjectDir) into ImageBuffer and ImageLength; after an error ImageLength is 4.
void BuildImage();

// WriteImage(ProjectDir) of the first ImageLength bytes of ImageBuffer.
void WriteImage();
