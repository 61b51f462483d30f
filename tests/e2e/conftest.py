import shutil
import tempfile

import pytest

import cups as cups_daemon
import harness


@pytest.fixture(scope="session")
def display():
    xvfb = harness.Xvfb()
    yield xvfb
    xvfb.stop()


@pytest.fixture
def server():
    app_server = harness.AppServer()
    yield app_server
    app_server.stop()


@pytest.fixture
def home():
    path = tempfile.mkdtemp(prefix="brenvo-home-")
    yield path
    shutil.rmtree(path, ignore_errors=True)


@pytest.fixture
def launch(display, home):
    """launch(**kwargs) starts the program; every program started is stopped after the test."""
    apps = []

    def start(**kwargs):
        kwargs.setdefault("home", home)
        kwargs.setdefault("display", display)
        app = harness.App(**kwargs)
        apps.append(app)
        return app

    yield start
    for app in apps:
        app.stop()


@pytest.fixture
def bus():
    session = harness.SessionBus()
    yield session
    session.stop()


@pytest.fixture
def cups():
    """A CUPS daemon of the test's own (cups.py); the program is pointed at it with cups.env()."""
    daemon = cups_daemon.Cups()
    yield daemon
    daemon.stop()


@pytest.fixture
def own_server():
    """The app's server on a port of its own, for the hooks binary: tests that wait long need not hold the build's
    app port meanwhile."""
    app_server = harness.AppServer(harness.free_local_url())
    yield app_server
    app_server.stop()

