// A client attached to one box that writes down the name of every
// notification the box sends it, for tests of boxes whose callers rely on
// being told of a change.

#pragma once

#include "jpatcherlib/patcher_support.h"

#include "kiv/class.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

#include <string>
#include <vector>

namespace uitest {

class Heard
{
public:
    explicit Heard(object *box) : box_(box)
    {
        static kivclass *c = [] {
            kivclass *k = class_new("kivtest.heard", nullptr, nullptr, sizeof(Client), nullptr, 0);
            class_addmethod(k, kivtest::as_method(client_notify), "notify", ATOM_CANT, 0);
            class_register(gensym("nobox"), k);
            return k;
        }();
        client_ = (Client *)object_alloc(c);
        client_->heard = &names_;
        client_->box = box;
        object_attach_byptr_register(client_, box, gensym("nobox"));
    }
    ~Heard()
    {
        object_detach_byptr(client_, box_);
        object_free(client_);
    }
    Heard(const Heard &) = delete;
    Heard &operator=(const Heard &) = delete;

    // The names heard since the last call, attribute changes left out.
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        for (const std::string &n : names_)
            if (n != "attr_modified")
                out.push_back(n);
        names_.clear();
        return out;
    }

private:
    struct Client {
        object ob;
        object *box;
        std::vector<std::string> *heard;
    };
    static long client_notify(Client *x, symbol *, symbol *msg, void *sender, void *)
    {
        if (sender == x->box && msg)
            x->heard->push_back(msg->name);
        return 0;
    }
    object *box_;
    Client *client_ = nullptr;
    std::vector<std::string> names_;
};

}  // namespace uitest
