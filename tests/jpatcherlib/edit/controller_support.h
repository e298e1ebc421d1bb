// A patcher and its edit controller for the controller tests: messages sent
// to the controller with their atoms, and the patcher's own dependency list
// as text.
#pragma once

#include "jpatcherlib/patcher_support.h"

#include "kiv/jedit.h"
#include "kiv/jpatcher_services.h"
#include "kiv/method.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kivtest {

class ControllerTest : public OnePatcherTest
{
protected:
    void SetUp() override
    {
        OnePatcherTest::SetUp();
        ctl = jpatcher_get_controller(patcher);
        ASSERT_NE(ctl, nullptr);
    }

    long send(const char *message, std::vector<atom> args)
    {
        atom rv{};
        return object_method_typed(ctl, gensym(message), (long)args.size(), args.data(), &rv);
    }
    static atom S(const char *s)
    {
        atom a;
        atom_setsym(&a, gensym(s));
        return a;
    }
    static atom L(long v)
    {
        atom a;
        atom_setlong(&a, v);
        return a;
    }
    // The patcher's own dependency list, "name:type" in order.
    std::string deps()
    {
        std::string out;
        for (long i = 0, n = jpatcher_getnumdependencies(patcher); i < n; i++) {
            symbol *name = nullptr;
            uint32_t type = 0;
            jpatcher_getdependencyat(patcher, i, &name, &type);
            out += (i ? " " : "") + std::string(name->name) + ":" + std::to_string(type);
        }
        return out;
    }

    object *ctl = nullptr;
};

}  // namespace kivtest
