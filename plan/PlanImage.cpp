/*
 * Turns the project's parameter file and a plan row into parameters and then an image.
 * ProjectParamValues reads the file once, RowParamValues lays a row's non-empty cells over a copy
 * of those values, and RowImage builds the parameter tree from the result and compiles it.
 */
#include "plan/PlanImage.h"

#include "params/ParamSettings.h"

#include <pugixml.hpp>

TParamValues ProjectParamValues(const std::string& projectFolder) {
    const std::string path = FindParamFile(projectFolder);
    // No parameter file found: the default values are used.
    if (path.empty())
        return TParamValues{};
    pugi::xml_document doc;
    try {
        LoadParamDocument(doc, path);
    } catch (const std::exception& e) {
        // Any std::exception raised while loading becomes an EPlanError.
        throw EPlanError("cannot read the project's parameters: " + std::string(e.what()));
    }
    TParamValues values = ReadWindowParams(doc).Values;
    values.CanBr = ShownCanBr(values.CanBr);
    return values;
}

TParamValues RowParamValues(const TPlan& plan, const TPlanRow& row, const TParamValues& project) {
    TParamValues values = project;
    for (std::size_t i = 0; i < plan.Columns.size() && i < row.Cells.size(); ++i) {
        const std::string& column = plan.Columns[i];
        std::string why;
        // Empty cells keep the project's value. The label column and unnamed columns set nothing.
        if (row.Cells[i].empty() || column == PlanLabelColumn || column.empty())
            continue;
        // The first cell that its column rejects stops the row, naming the source, line and
        // column.
        if (!ApplyParamSetting(column, row.Cells[i], values, why))
            throw EPlanError(plan.Source + " line " + std::to_string(row.Line) + ", column " + column + ": " +
                             why);
    }
    return values;
}

TImage RowImage(const TPlan& plan, const TPlanRow& row, const TParamValues& project) {
    pugi::xml_document doc;
    BuildParamTree(doc, RowParamValues(plan, row, project));
    return CompileParamDocument(doc);
}
