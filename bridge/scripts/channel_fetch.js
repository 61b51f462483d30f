window.__QUARN_INTERNALS__.invoke('__RAW_command__', null, { headers: { '__RAW_header__': '__RAW_data_id__' } }).then((response) => __RAW_deliver__).catch(console.error)
