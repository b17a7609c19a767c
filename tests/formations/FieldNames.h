/*
 * Passes a visitor to a component's Fields() and keeps the names it is called with, leaving the
 * values untouched. Of() creates the visitor, runs the component through it and returns the list,
 * so the caller needs no visitor of its own. Names are appended as they come, so a name listed
 * twice appears twice.
 */
#pragma once
// Collects the names a component lists in Fields(), in order: scene files
// address fields by these names, so a rename breaks loading.
#include <string>
#include <vector>

#include "engine/core/FieldVisitor.h"

class FieldNames : public engine::FieldVisitor {
public:
    std::vector<std::string> names;

    static std::vector<std::string> Of(engine::Component& c) {
        FieldNames v;
        c.Fields(v);
        return v.names;
    }

    void Field(const char* n, int&) override { names.emplace_back(n); }
    void Field(const char* n, float&) override { names.emplace_back(n); }
    void Field(const char* n, bool&) override { names.emplace_back(n); }
    void Field(const char* n, std::string&) override { names.emplace_back(n); }
    void Field(const char* n, engine::Vector2&) override { names.emplace_back(n); }
    void Field(const char* n, engine::Vector3&) override { names.emplace_back(n); }
    void Field(const char* n, engine::Quaternion&) override { names.emplace_back(n); }
    void Field(const char* n, engine::Color&) override { names.emplace_back(n); }
    void RefField(const char* n, const engine::RefSlot&) override { names.emplace_back(n); }
    void AssetField(const char* n, const engine::AssetSlot&) override { names.emplace_back(n); }
    void ListField(const char* n, const engine::ListSlot&) override { names.emplace_back(n); }
    // The struct's members are not visited: for Mover the list holds "range" but not "min" or
    // "max".
    void StructField(const char* n, const engine::StructSlot&) override { names.emplace_back(n); }
    using engine::FieldVisitor::Field;
};
