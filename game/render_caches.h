// The drawing side's caches kept in the world state. The simulation never
// looks inside them: the level geometry builder defines LevelMeshCache and
// the scene renderer defines RenderCache. The world holds each through a
// handle that is empty until the drawing side first builds it, so a world
// runs without a window or GL context.
#pragma once
#include <memory>

struct LevelMeshCache;
struct RenderCache;
