// Windows of the program's renderer on an Xvfb of the test's own: the shared data's tree of
// SharedDataFixture, the layer's display connection, the window class, and a second connection
// of the test ("peer") for XTest input and reading back what the server shows.
#pragma once

#include "Platform/DisplayConnection.h"
#include "UI/Windows/CWindowClass.h"
#include "XvfbServer.h"

#include "../Windows/SharedDataFixture.h"

#include <X11/Xlib.h>

#include "XTestInput.h"

namespace qlx {

class X11WindowFixture : public shareddatatest::SharedDataFixture, protected test::CXTestInput {
protected:
    void SetUp() override
    {
        ASSERT_EQ(server.start(), "") << "the X11 tests need Xvfb";
        ASSERT_FALSE(CDisplayConnection::open(server.displayName().c_str()).isFailure());
        peer = XOpenDisplay(server.displayName().c_str());
        ASSERT_NE(peer, nullptr);
        SharedDataFixture::SetUp();
        ASSERT_EQ(shareddatatest::takeFirstLine(CWindowClass::instance().init("X11 window test ")), "");
    }
    void TearDown() override
    {
        SharedDataFixture::TearDown();
        if (peer)
            XCloseDisplay(peer);
        CDisplayConnection::close();
        server.stop();
    }

    test::CXvfbServer server;
};

} // namespace qlx
