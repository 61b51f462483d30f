"""The program's own "quarn" scheme as a page in the real web view sees it."""
import harness

FETCH_PAGE = """
(async () => {
  const answers = {};
  for (const uri of ['quarn://localhost', 'quarn://localhost/', 'quarn://localhost/no/such/route?x=1']) {
    try {
      const response = await fetch(uri);
      const text = await response.text();
      answers[uri] = { status: response.status, type: response.headers.get('Content-Type'),
                       loading: text.includes('Abrindo o Brenvo') };
    } catch (e) {
      answers[uri] = { error: String(e) };
    }
  }
  report(answers);
})();
"""


def test_a_page_fetches_the_loading_page_with_its_own_origin(server, launch):
    server.page("/", "<p>app</p>", FETCH_PAGE)
    launch()
    answers = server.report()
    # The engine lets the page read the answer only when "Access-Control-Allow-Origin" names the page's origin.
    for uri, answer in answers.items():
        assert answer == {"status": 200, "type": "text/html", "loading": True}, uri


def test_navigating_to_the_scheme_root_shows_the_loading_page(server, launch, display, tmp_path):
    server.page("/", "<p>app</p>", "report('ready').then(() => { location.href = 'quarn://localhost'; });")
    app = launch()
    window = app.window()
    assert server.report() == "ready"
    colour = harness.wait_for_pixel(display, window.id, 20, 20, "#14201B", str(tmp_path / "loading.png"))
    assert colour == "#14201B"
