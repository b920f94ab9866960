// Two small value classes: a table that maps numbers to display texts and back (a field that
// shows 60 as "60 C4" and takes "60" or "c4"), and a buffer of sample points that fills every
// index between its first and last point by linear interpolation.
#pragma once

#include "platform/mfc/CString.h"

#include <cstdint>
#include <vector>

class CYQValueTable
{
public:
    struct Entry
    {
        double value = 0.0;
        CString text;
    };

    virtual ~CYQValueTable() = default;

    // Appends a copy (duplicates allowed: lookups take the first match); false for null.
    bool AddEntry(const Entry* entry);
    // The display form of a value with an entry ("<VAL>" the formatted value, "<STR>" the
    // entry's text) and the printf format of a value: each non-null argument replaces its
    // setting. A value format must hold exactly one floating-point conversion ("%.1f", "%g");
    // another is refused and the old one stays.
    bool SetPatterns(const char* pattern, const char* valueFormat);
    // A number with an entry becomes its display form; false (text unchanged) otherwise.
    bool ValueToText(CString& text) const;
    // A number, or the first word of an entry's text (any case), becomes the formatted number;
    // false (text unchanged) otherwise.
    bool TextToValue(CString& text) const;

private:
    CString Format(double value) const;

    std::vector<Entry> m_entries;
    CString m_pattern = "<VAL> <STR>";
    CString m_valueFormat = "%.0f";
};

class CYQValueBuffer
{
public:
    struct Point
    {
        uint32_t index = 0;
        float value = 0.0f;
    };

    CYQValueBuffer() { m_points.reserve(500); }
    virtual ~CYQValueBuffer() = default;

    // Appends a point (clamped to the limits when `m_clamp` is set).
    void AddPoint(uint32_t index, float value);
    // One point per index from the first point's index up to, not including, the last one's,
    // by linear interpolation; false (nothing changed) with fewer than two points.
    bool Interpolate();

    int32_t m_lastIndex = 0;
    std::vector<Point> m_points;
    int32_t m_count = 0;
    bool m_sorted = true;
    bool m_clamp = false;
    float m_minValue = 0.0f;
    float m_maxValue = 0.0f;
    int32_t m_minIndex = 0;
    int32_t m_maxIndex = 0;
};
