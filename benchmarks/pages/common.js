// Shared by every benchmark page (the server puts it into each page): reporting to the runner and moving on.
const BENCH = __BENCH_CONFIG__;

function report(value) {
    return fetch('/__report?token=' + BENCH.token, { method: 'POST', body: JSON.stringify(value) });
}

// Asks the runner for the next page, waiting for as long as the runner needs (the memory sample, say).
async function next() {
    const answer = await (await fetch('/__next?token=' + BENCH.token)).json();
    if (answer.url)
        location.href = answer.url;
}

function navigationTiming() {
    const entry = performance.getEntriesByType('navigation')[0];
    return entry ? {
        requestStart: entry.requestStart,
        responseStart: entry.responseStart,
        responseEnd: entry.responseEnd,
        domInteractive: entry.domInteractive,
        domContentLoaded: entry.domContentLoadedEventEnd,
        loadEventStart: entry.loadEventStart,
    } : null;
}
