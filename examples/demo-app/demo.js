'use strict';
// A stand-in for the hosted Brenvo app. Everything it shows is what this page observes at run time inside
// the program: nothing is written in advance, so a panel that reads "…" or "sem resposta" means exactly that.
(function () {
  const TRANSPORT_WARNING = 'IPC custom protocol failed';
  const ANSWER_TIMEOUT_MS = 5000;
  const RECEIPT_NAME = 'recibo-brenvo.txt';
  const RUN_KEY = 'brenvo-demo-execucao';
  const COUNTER_KEY = 'brenvo-demo-aberturas';
  const BUTTON_KEY = 'brenvo-demo-botao-extra';

  // The bridge says which transport it ended up on only through this console warning, written when its
  // custom-scheme request fails and it switches to window.ipc.postMessage. Listen before anything invokes.
  const transportWarnings = [];
  const originalWarn = console.warn;
  console.warn = function (...args) {
    if (typeof args[0] === 'string' && args[0].startsWith(TRANSPORT_WARNING)) {
      transportWarnings.push(args[0]);
    }
    return originalWarn.apply(this, args);
  };

  function show(key, text, className) {
    for (const element of document.querySelectorAll(`[data-valor="${CSS.escape(key)}"]`)) {
      if (element.textContent !== text) element.textContent = text;
      if (className !== undefined) element.classList.toggle('aceito', className === 'aceito');
    }
  }

  function describe(value) {
    if (typeof value === 'string') return value;
    if (value === undefined) return 'undefined';
    try {
      return JSON.stringify(value);
    } catch (error) {
      return String(value);
    }
  }

  function withTimeout(promise, ms) {
    return Promise.race([promise, new Promise((resolve) => setTimeout(() => resolve({ timedOut: true }), ms))]);
  }

  // Counts program runs: sessionStorage lives for one run of the web view, localStorage survives restarts.
  function countRun() {
    try {
      if (!sessionStorage.getItem(RUN_KEY)) {
        sessionStorage.setItem(RUN_KEY, '1');
        const runs = Number(localStorage.getItem(COUNTER_KEY) || '0') + 1;
        localStorage.setItem(COUNTER_KEY, String(runs));
      }
      show('aberturas', localStorage.getItem(COUNTER_KEY) || '0');
    } catch (error) {
      show('aberturas', 'indisponível: ' + error.message);
    }
  }

  function observeBridge() {
    const internals = window.__QUARN_INTERNALS__;
    show('isQuarn', describe(window.isQuarn));
    const metadata = internals && internals.metadata;
    show('janela', metadata ? describe(metadata.currentWindow && metadata.currentWindow.label) : 'sem metadata');
    show('webview', metadata ? describe(metadata.currentWebview && metadata.currentWebview.label) : 'sem metadata');
    return internals;
  }

  async function invokeCommand(internals, command, payload, options) {
    if (!internals || typeof internals.invoke !== 'function') {
      show('cmd:' + command, 'sem ponte: __QUARN_INTERNALS__.invoke não existe');
      return false;
    }
    let outcome;
    try {
      outcome = await withTimeout(internals.invoke(command, payload, options).then(
        (value) => ({ accepted: true, value }), (value) => ({ accepted: false, value })), ANSWER_TIMEOUT_MS);
    } catch (error) {
      outcome = { accepted: false, value: 'exceção: ' + error.message };
    }
    if (outcome.timedOut) {
      show('cmd:' + command, `sem resposta em ${ANSWER_TIMEOUT_MS / 1000} s`);
      return false;
    }
    show('cmd:' + command, (outcome.accepted ? 'aceito: ' : 'recusado: ') + describe(outcome.value),
      outcome.accepted ? 'aceito' : 'recusado');
    return true;
  }

  async function runCommands(internals) {
    const answered = await Promise.all([
      invokeCommand(internals, 'plugin:window|set_title', { value: 'Título pedido pela página' }),
      invokeCommand(internals, 'plugin:app|version'),
      // The one command the bridge lets through; no channel holds data for this id.
      invokeCommand(internals, 'plugin:__QUARN_CHANNEL__|fetch', null, { headers: { 'Quarn-Channel-Id': '0' } }),
      invokeCommand(internals, 'x'),
    ]);
    if (!internals) {
      show('transporte', 'sem ponte');
    } else if (transportWarnings.length > 0) {
      show('transporte', 'window.ipc.postMessage');
    } else if (answered.some(Boolean)) {
      show('transporte', 'protocolo ipc://');
    } else {
      show('transporte', 'nenhuma resposta');
    }
    show('avisoTransporte', transportWarnings.length > 0
      ? 'Aviso da ponte no console: "' + transportWarnings[0] + '"'
      : 'Nenhum aviso de troca de transporte no console.');
  }

  // What the page itself gets from the program's two schemes.
  async function probeIpcScheme() {
    try {
      const response = await fetch('ipc://localhost/');
      show('sondaIpc', `${response.status} ${await response.text()}`);
    } catch (error) {
      show('sondaIpc', 'falhou: ' + error.message);
    }
  }

  async function probeQuarnScheme() {
    try {
      const response = await fetch('quarn://localhost');
      const type = (response.headers.get('Content-Type') || 'sem tipo').split(';')[0];
      const page = new DOMParser().parseFromString(await response.text(), 'text/html');
      const text = page.body ? page.body.textContent.trim() : '';
      show('sondaQuarn', `responde ${response.status} ${type}: "${text}"`);
    } catch (error) {
      show('sondaQuarn', 'falhou: ' + error.message);
    }
  }

  function watchTheme() {
    const query = matchMedia('(prefers-color-scheme: dark)');
    let changes = 0;
    const update = () => {
      show('tema', query.matches ? 'escuro' : 'claro');
      show('mudancasTema', String(changes));
      for (const swatch of document.querySelectorAll('[data-tema]')) {
        swatch.className = 'tema ' + (query.matches ? 'escuro' : 'claro');
      }
    };
    query.addEventListener('change', () => {
      changes += 1;
      update();
    });
    update();
  }

  function setUpReceipt() {
    const button = document.getElementById('baixar');
    if (!button) return;
    const dot = RECEIPT_NAME.indexOf('.');
    const stem = dot < 0 ? RECEIPT_NAME : RECEIPT_NAME.slice(0, dot);
    const extension = dot < 0 ? '' : RECEIPT_NAME.slice(dot);
    show('nomeRecibo', `Vai para a pasta Downloads como ${RECEIPT_NAME}; se o nome já existir, o programa usa ` +
      `${stem} (1)${extension}, ${stem} (2)${extension}…`);
    let issued = 0;
    button.addEventListener('click', () => {
      issued += 1;
      const now = new Date();
      const text = [
        'Brenvo — Recibo de demonstração',
        `Número: ${issued}`,
        `Emitido em: ${now.toLocaleString('pt-BR')}`,
        '',
        '1 x Café expresso ........ R$ 6,50',
        '2 x Pão de queijo ........ R$ 9,00',
        'Total .................... R$ 15,50',
        '',
        'Gerado por esta página, sem servidor.',
        '',
      ].join('\n');
      const blob = new Blob([text], { type: 'text/plain;charset=utf-8' });
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = RECEIPT_NAME;
      document.body.appendChild(link);
      link.click();
      link.remove();
      // The download reads the blob after this handler returns; keep the URL alive for a while.
      setTimeout(() => URL.revokeObjectURL(link.href), 60000);
      show('ultimoRecibo', `nº ${issued}, ${blob.size} bytes, às ${now.toLocaleTimeString('pt-BR')}`);
    });
  }

  function setUpDragRegion() {
    // Capture on window runs before the bridge's document listener; after dispatch, defaultPrevented tells
    // whether the bridge took the press as the start of a window drag.
    window.addEventListener('mousedown', (event) => {
      if (event.button !== 0 || !(event.target instanceof Element)) return;
      if (!event.target.closest('[data-quarn-drag-region]')) return;
      setTimeout(() => {
        show('arrasto', event.defaultPrevented
          ? `tomada como arrasto (clique ${event.detail})`
          : `não tomada como arrasto (clique ${event.detail})`);
      }, 0);
    }, true);
    const position = () => show('posicao', `${window.screenX}, ${window.screenY}`);
    position();
    setInterval(position, 1000);
  }

  function setUpWindowOpen() {
    const button = document.getElementById('abrir');
    if (!button) return;
    button.addEventListener('click', () => {
      let opened;
      try {
        opened = window.open('segunda.html', '_blank');
      } catch (error) {
        show('windowOpen', 'exceção: ' + error.message);
        return;
      }
      show('windowOpen', opened === null ? 'devolveu null: nenhuma janela' : 'devolveu ' + Object.prototype.toString.call(opened));
    });
  }

  const BUTTON_NAMES = { 3: 'Voltar', 4: 'Avançar' };

  function setUpNavigation() {
    // The program turns the mouse's back and forward buttons into DOM events with button 3 and 4, then moves
    // through history; the record goes to sessionStorage so that the page we land on can show it.
    for (const type of ['mousedown', 'mouseup']) {
      document.addEventListener(type, (event) => {
        if (!(event.button in BUTTON_NAMES)) return;
        const record = `${BUTTON_NAMES[event.button]} (${type}, button ${event.button}, buttons ${event.buttons}) ` +
          `na página ${document.body.dataset.pagina}`;
        sessionStorage.setItem(BUTTON_KEY, record);
        show('botaoExtra', record);
      });
    }
    window.addEventListener('pageshow', (event) => {
      const entry = performance.getEntriesByType('navigation')[0];
      const arrival = event.persisted ? 'histórico (página restaurada)'
        : ({ navigate: 'abertura ou link', reload: 'recarga', back_forward: 'histórico (voltar/avançar)' })[entry && entry.type]
          || 'desconhecida';
      show('chegada', arrival);
      show('botaoExtra', sessionStorage.getItem(BUTTON_KEY) || 'nenhum');
      show('historico', String(history.length));
    });
  }

  // The till's cart, for the customer's screen: both pages share the program's data store, so a BroadcastChannel
  // reaches from one window to the other without the program in between.
  const CART_CHANNEL = 'brenvo-demo-carrinho';

  function money(value) {
    return 'R$ ' + value.toFixed(2).replace('.', ',');
  }

  function setUpCart() {
    if (!document.getElementById('carrinho')) return;
    const channel = new BroadcastChannel(CART_CHANNEL);
    let items = [];
    const publish = () => {
      const total = items.reduce((sum, item) => sum + item.preco, 0);
      show('itens', items.length ? items.map((item) => item.nome).join(', ') : 'nenhum');
      show('total', money(total));
      channel.postMessage({ itens: items, total });
    };
    for (const button of document.querySelectorAll('[data-item]')) {
      button.addEventListener('click', () => {
        items.push({ nome: button.dataset.item, preco: Number(button.dataset.preco) });
        publish();
      });
    }
    document.querySelector('[data-limpar]').addEventListener('click', () => {
      items = [];
      publish();
    });
    // A customer's screen that opens later asks for the cart as it stands.
    channel.onmessage = (event) => {
      if (event.data === 'pedir') publish();
    };
  }

  document.addEventListener('DOMContentLoaded', async () => {
    countRun();
    setUpCart();
    watchTheme();
    setUpReceipt();
    setUpDragRegion();
    setUpWindowOpen();
    setUpNavigation();
    const internals = observeBridge();
    const work = [probeQuarnScheme()];
    if (document.querySelector('[data-valor="transporte"]')) work.push(runCommands(internals), probeIpcScheme());
    await Promise.all(work);
    // Lets a screenshot or a test wait for the first complete picture.
    document.documentElement.dataset.pronto = 'sim';
  });
})();
