// How far from the eye the frame-cost savings may draw things more simply or
// leave them out: each distance is where the fog, at the place's density
// (before the thickening near the ground), covers a given share of a
// colour, and never nearer than a least distance, so the picture within 20
// units of the eye is always the full one. The creatures and corpses are
// drawn out to the draw distance whatever the fog.
#pragma once

// Where the fog covers this share of a colour, world units (1e30 without fog).
float fog_cover_distance(float fog_density, float share);

// Beyond this a chunk's cells draw their detailed things (trees beside the
// paths, rounded stones) from its middle meshes, in their lighter form: fog
// 72 %, at least 20, never beyond the far distance.
float mid_detail_distance(float fog_density);

// Beyond this a chunk is drawn from its simple far mesh: fog 80 %, at least 20.
float far_detail_distance(float fog_density);

// Beyond this a chunk is drawn from its distant mesh: fog 90 %, at least 32.
float distant_detail_distance(float fog_density);

// Beyond this a distant chunk is drawn as its ground alone, its props left
// out: fog 95 %, never nearer than the distant detail distance.
float distant_bare_beyond(float fog_density);

// The share of a colour the fog hides at a point `view_depth` world units
// along the view and `rise` world units above the ground under the eye, as
// the world material fogs it: up to 55 % thicker within two units of that
// ground. 0 without fog.
float fog_share_at(float fog_density, float view_depth, float rise);

// The creatures and corpses are drawn as box stand-ins of their size and
// colours only beyond this ground distance (the picture within it is the
// full one), and there only where the fog they get themselves hides enough
// of them (fogged_for_stand_in).
float creature_stand_in_beyond(float fog_density);

// Whether the fog at a creature's own place hides enough of it for its
// stand-in: `view_depth` its depth along the view, `top_rise` the height of
// its top above the ground under the eye (the top is fogged least). The
// share is found with savings_compare_bench, creature by creature.
bool fogged_for_stand_in(float fog_density, float view_depth, float top_rise);

// The village's models are built at the least detail when their foot lies
// beyond this: the far detail distance plus the radius that holds any model.
float village_simple_beyond(float fog_density);
