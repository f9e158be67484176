'use strict';
(() => {
    const rows = document.getElementById('all_calls');
    for (const call of JSON.parse(document.getElementById('calls_data').textContent)) {
        const row = rows.insertRow();
        for (const text of [call.serial, call.customer, call.model, call.state, call.saves]) {
            row.insertCell().textContent = String(text);
        }
    }
})();
