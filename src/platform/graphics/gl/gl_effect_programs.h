#pragma once
// The screen and world effects' GLSL bodies in the program library
// (gl_shader_source.cpp): the occluder pass and the blob shadows, the heat
// shimmer's pattern and screen passes, the depth fog, and the bloom's
// down-sample, blur and composite.
namespace platform {

extern const char kGlOccluderVertex[];
extern const char kGlBlobShadowVertex[];
extern const char kGlHeatVertex[];
extern const char kGlHeatPatternPixel[];
extern const char kGlHeatScreenPixel[];
extern const char kGlDepthFogPixel[];
extern const char kGlBloomVertex[];
extern const char kGlBloomBlurVertex[];
extern const char kGlBloomDownsamplePixel[];
extern const char kGlBloomBlurPixel[];
extern const char kGlBloomCompositePixel[];

}  // namespace platform
