#pragma once

#include <glib-object.h>
#include <memory>

struct GObjectUnref
{
    void operator()(gpointer object) const { g_object_unref(object); }
};

// A reference to a GObject that the holder owns, given back when the pointer goes.
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;
