/*
 * Runs an effect on a whole drawable's pixels but writes back just the selection's bounds, by way
 * of GIMP's shadow buffer. An exception while reading or running leaves before the shadow is
 * touched.
 */
#include "host/gimp/drawable_filter.h"

#include <fmt/format.h>

#include "host/gimp/filter_run.h"
#include "host/run/effect_list.h"

namespace fx::gimp {

std::optional<Area> selectedArea(gint32 drawable)
{
    Area area;
    // With no selection GIMP gives the drawable's full bounds here.
    if (!gimp_drawable_mask_intersect(drawable, &area.x, &area.y, &area.width, &area.height)) return std::nullopt;
    return area;
}

void applyFilter(gint32 drawable, std::string_view effect, const FilterValues& values)
{
    const auto area = selectedArea(drawable);
    if (!area) return;
    gimp_progress_init(fmt::format("{}...", run::effectTitle(effect)).c_str());
    const run::Pixels source = readDrawable(drawable);
    gchar* name = gimp_item_get_name(drawable);
    FilterRun filter{effect, values, *area, name != nullptr ? name : "drawable"};
    g_free(name);
    // Never cancelled: GIMP ends the process instead.
    const auto result = runFilter(filter, source, [](double fraction) { gimp_progress_update(fraction); });
    writeShadow(drawable, *result, *area);
    // The merge takes what writeShadow flushed, so it must follow it.
    gimp_drawable_merge_shadow(drawable, TRUE);
    gimp_drawable_update(drawable, area->x, area->y, area->width, area->height);
}

}  // namespace fx::gimp
