// A showcase scene of the engine: sprites, a nine-slice panel, texts, tweens, drag and drop,
// particles, a capsule seen by a world camera, trigger overlaps and sounds.
#pragma once

namespace bz {

class World;

// Builds the demo into the world (its nodes are scene roots).
void BuildEngineDemo(World& world);

}  // namespace bz
